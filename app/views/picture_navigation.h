#pragma once

#include <QString>

#include "engine/editing/picture_ref.h"
#include "ui/commands/command_target.h"

// Where the jump commands of a picture window lead, and the input-movie controls: plain
// functions over the engine, so tests check them with a fake one.

// The linked-chain step: from the end picture of a morph whose next morph continues it (a
// linked morph), having come from a later morph, the walk goes on at that next morph's start.
PictureRef LinkedChainStep(const PictureRef& ref, int previousMorph);
// The other picture of the morph (start for end and the other way round).
PictureRef OtherEndPicture(const PictureRef& ref, int previousMorph);
// The next or previous stop of the morph: start picture, its timeline key frames, end picture.
// False when the engine cannot say.
bool NeighbourStop(const PictureRef& ref, int previousMorph, bool next, PictureRef* stop);

// Input movies: each changes the movie's shown frame and, through *ref, the key frame the
// window shows (-1 when the picture itself is nearest). False when nothing changed.
bool StepMovieFrame(PictureRef* ref, int delta);
bool StepMovieKeyFrame(PictureRef* ref, bool next);
bool ShowMovieFrame(PictureRef* ref, int frame);

// The slider's range, ticks and position; all 0 when the picture is no input movie.
SliderState MovieSliderState(const PictureRef& ref);
// "Time: " + the movie time from its start + " Editing Key Frame: " + the key's percent.
QString MovieTimeLabel(const PictureRef& ref);
bool CanCreateMovieKeyFrame(const PictureRef& ref);
bool CanDeleteMovieKeyFrame(const PictureRef& ref);
bool CreateMovieKeyFrame(const PictureRef& ref);

// "%.2f%%" without the process locale, with `separator` as the decimal point.
QString FormatKeyPercent(int location, const QString& separator);
