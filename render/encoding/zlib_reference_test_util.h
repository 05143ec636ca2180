#pragma once

// For the tests and the fuzzer: what zlib itself writes, the reference our own deflate's bytes
// must equal.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace writer_test {

// The whole of `data` compressed in one call at level 6 with a 32 KiB window and memory level 8,
// as libpng sets zlib up; nothing when zlib refuses.
inline std::optional<std::vector<uint8_t>> ZlibDeflate(const std::vector<uint8_t>& data,
                                                       int strategy) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15, 8, strategy) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (!finished) return std::nullopt;
    return out;
}

}  // namespace writer_test
