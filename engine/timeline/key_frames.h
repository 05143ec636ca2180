#pragma once

// Key frames of a morph's own timeline (side -1) and of its input movies (sides 0, 1), and the
// time of input-movie pictures. Results: 4 without a layout, 2 for a bad morph, side, frame,
// percent or missing key frame, 3 for a too small buffer or a missing frame reader, else 0.

int CreateKeyFrameAtFrame(int morph, int side, int frame);
int CreateKeyFrame(int morph, int side, float percent);
int DeleteKeyFrame(int morph, int side, int location);
int KeyFrameExists(int morph, int side, int location);
int KeyFrameExistsAtFrame(int morph, int side, int frame);
int GetKeyFrameLocations(int morph, int side, int* count, int* locations);
int GetFrameOfKey(int morph, int side, int location, int* frame);
int GetNextKeyFrame(int morph, int side, int* location);
int GetPrevKeyFrame(int morph, int side, int* location);
int FindNearestMovieKeyFrame(int morph, int side, int frame, int* location);
int ClampKeyLocation(int morph, int atEnd, int location);

// Makes a picture or key frame the focus of editing; a negative morph clears the focus. Moving
// to another link group empties the active items and selections. Closes any open undo group.
int SetFocusPicture(int morph, int side, int location);

int IsInputMovie(int morph, int side);
double GetInputMovieLength(int morph, int side);
int SetInputMovieTime(int morph, int side, double seconds);
// Moves an input movie to a time and reads the frame there when the host can; without the
// host's frame reader only the time moves.
void ShowMovieTime(int morph, int side, double seconds);
int GetInputMovieTime(int morph, int side, double* seconds);
int SetInputMovieFrame(int morph, int side, int frame);
int GetInputMovieFrame(int morph, int side, int* frame);

// The key-frame percent of a frame of the morph: side -1 of a linked morph counts from one
// step after its start; a one-frame morph's frame 0 is 0.
float FramePercent(int type, int side, int frames, int frame);
// The frame of an input-movie location (-1: the picture itself, first or last frame).
int LocationFrame(int side, int frames, int location);
