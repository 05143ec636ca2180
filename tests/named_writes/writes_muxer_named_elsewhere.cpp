// A by-name write the named-write check must catch: the image2 muxer named here and chosen in
// another object of the program, so that this one imports nothing of libavformat.
struct AVFormatContext;
int OpenMovieOutput(AVFormatContext** output, const char* muxer, const char* path);

int OpenStillsElsewhere(AVFormatContext** output, const char* pattern) {
    return OpenMovieOutput(output, "image2", pattern);
}
