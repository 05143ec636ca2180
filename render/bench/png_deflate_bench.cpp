// Compressing the image data of one 1920 x 1080 RGB still: our PNG deflate against zlib set up
// the same way (level 6, filtered strategy). Both write the same bytes.
// Report: ms per frame (Time) and input bytes per second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/encoding/png_deflate.h"
#include "render/encoding/png_filter.h"
#include "render/encoding/zlib_reference_test_util.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// The render benchmark's smooth picture with noise, as 24-bit rows each Paeth-filtered and led
// by its filter byte, as a PNG still's data is before compression.
const std::vector<uint8_t>& FilteredFrame() {
    static const std::vector<uint8_t> frame = [] {
        std::mt19937 rng(5);
        constexpr unsigned PixelBytes = 3;
        const size_t stride = size_t{Width} * PixelBytes;
        // Each row starts with one pixel of zeros, the left neighbour of its first pixel.
        std::vector<uint8_t> previous(PixelBytes + stride, 0), row(PixelBytes + stride, 0);
        std::vector<uint8_t> data((stride + 1) * Height);
        for (int y = 0; y < Height; ++y) {
            uint8_t* pixel = row.data() + PixelBytes;
            for (int x = 0; x < Width; ++x, pixel += PixelBytes) {
                const uint32_t n = rng();
                pixel[0] = uint8_t((n >> 8) & 0xFF);
                pixel[1] = uint8_t((y / 5) & 0xFF);
                pixel[2] = uint8_t((x / 8 + (n & 7)) & 0xFF);
            }
            FilterPngRowPlain(row.data() + PixelBytes, previous.data() + PixelBytes, stride,
                              PixelBytes, PngFilterPaeth, data.data() + size_t(y) * (stride + 1));
            previous.swap(row);
        }
        return data;
    }();
    return frame;
}

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data) {
    return writer_test::ZlibDeflate(data, Z_FILTERED).value_or(std::vector<uint8_t>{});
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
