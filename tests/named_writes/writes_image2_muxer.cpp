// A by-name write the named-write check must catch: libavformat's image2 muxer, which opens each
// still by its name itself, whatever output the program gives it.
extern "C" {
#include <libavformat/avformat.h>
}

int WriteStillsThroughImage2(const char* pattern) {
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "image2", pattern) < 0) return -1;
    const int result = avformat_write_header(output, nullptr);
    avformat_free_context(output);
    return result;
}
