// Compressing the image data of one 1920 x 1080 RGB still: our PNG deflate against zlib set up
// the same way (level 6, filtered strategy). Both write the same bytes.
// Report: ms per frame (Time) and input bytes per second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "render/writers/png_deflate.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// The render benchmark's smooth picture with noise, as 24-bit rows each Paeth-filtered and led
// by its filter byte, as a PNG still's data is before compression.
const std::vector<uint8_t>& FilteredFrame() {
    static const std::vector<uint8_t> frame = [] {
        std::mt19937 rng(5);
        const size_t stride = size_t{Width} * 3;
        std::vector<uint8_t> previous(stride, 0), row(stride), data;
        data.reserve((stride + 1) * Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const uint32_t n = rng();
                row[size_t(x) * 3] = uint8_t((n >> 8) & 0xFF);
                row[size_t(x) * 3 + 1] = uint8_t((y / 5) & 0xFF);
                row[size_t(x) * 3 + 2] = uint8_t((x / 8 + (n & 7)) & 0xFF);
            }
            data.push_back(4);
            for (size_t i = 0; i < stride; ++i) {
                const int a = i >= 3 ? row[i - 3] : 0, b = previous[i],
                          c = i >= 3 ? previous[i - 3] : 0;
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                data.push_back(uint8_t(row[i] - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)));
            }
            previous = row;
        }
        return data;
    }();
    return frame;
}

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 15, 8, Z_FILTERED);
    std::vector<uint8_t> out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void BM_DeflatePngData(benchmark::State& state) {
    const bool ours = state.range(0) == 1;
    const std::vector<uint8_t>& frame = FilteredFrame();
    size_t compressed = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> out =
            ours ? DeflatePngData(frame.data(), frame.size()) : ZlibDeflate(frame);
        compressed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(ours ? "ours" : "zlib");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    state.counters["ratio"] = double(compressed) / double(frame.size());
}
BENCHMARK(BM_DeflatePngData)->ArgName("ours")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
