// A by-name write the named-write check must catch: libavformat left to choose the muxer from
// the output's name, which takes image2 for "still%04d.png".
extern "C" {
#include <libavformat/avformat.h>
}

int WriteWhatTheNameSays(const char* path) {
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, nullptr, path) < 0) return -1;
    const int result = avformat_write_header(output, nullptr);
    avformat_free_context(output);
    return result;
}
