#!/usr/bin/env bash
# Side by side with ffmpeg on the same frames (not part of CI): renders 100 frames of the
# benchmark's two-photo morph through the real render path, then has ffmpeg encode those very
# frames on all cores, and prints both rates and the ratio:
# - PNG stills: ours rendered and written as PNG stills; ffmpeg's png encoder on the frames.
# - Compressed AVI: ours rendered and encoded to MPEG-4 at quality 80 (quantiser 7, key frame
#   interval 12); ffmpeg's mpeg4 encoder at -q:v 7 on the frames into an AVI.
# - Animated GIF: ours rendered and written on one global palette; ffmpeg's palettegen and
#   paletteuse filters (one palette for the whole movie, no dithering) on the frames.
# Usage: scripts/bench-vs-ffmpeg.sh [build folder] [width] [height] [png|avi|gif|all]
set -euo pipefail
build=${1:-build}
width=${2:-1920}
height=${3:-1080}
what=${4:-all}
bench="$build/render/render_bench"
aviBench="$build/media/media_bench"
# The benchmarks are built only when asked for.
configure="cmake -S . -B $build -G Ninja -DTAVROLIN_BUILD_BENCHMARKS=ON"
[ -x "$bench" ] || {
    echo "build $bench first ($configure; cmake --build $build --target render_bench)"; exit 1; }
if [ "$what" = avi ] || [ "$what" = all ]; then
    [ -x "$aviBench" ] || {
        echo "build $aviBench first ($configure; cmake --build $build --target media_bench)"
        exit 1
    }
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed"; exit 1; }

work=$(mktemp -d /tmp/tavrolin-vs-ffmpeg.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours" "$work/ffmpeg" "$work/oursavi"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

fps() {
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["benchmarks"][0]["fps"])' "$1"
}

# Ours: render and encode (the benchmark prints frames per second). The PNG stills are also
# the frames ffmpeg gets. The machine may be shared: processor seconds per frame are printed
# beside the rates.
TAVROLIN_BENCH_KEEP_FRAMES="$work/ours" /usr/bin/time -f "%U %S" -o "$work/ours.time" "$bench" \
    --benchmark_filter="BM_MorphToPngStills/$width/$height/1/" --benchmark_format=json \
    >"$work/ours.json"
ours=$(fps "$work/ours.json")

# The same frames as raw pictures, so ffmpeg's figure is its encoder alone.
ffmpeg -v error -y -i "$work/ours/still%03d.png" -f rawvideo -pix_fmt rgb24 "$work/frames.raw"
frames=$(( $(stat -c %s "$work/frames.raw") / (width * height * 3) ))

# Runs ffmpeg on the raw frames with the given output options; prints frames per second.
ffmpegRate() {
    local name=$1
    shift
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$work/$name.time" ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 \
        -s "${width}x${height}" -i "$work/frames.raw" -threads 0 "$@"
    end=$(date +%s.%N)
    python3 -c "print($frames / ($end - $start))"
}

report() {
    python3 - "$@" "$width" "$height" "$frames" "$work" <<'PY'
import os, sys
title, ours, theirs, oursTime, theirsTime, oursOut, theirsOut = sys.argv[1:8]
width, height, frames, work = sys.argv[8], sys.argv[9], int(sys.argv[10]), sys.argv[11]
ours, theirs = float(ours), float(theirs)
def cpu(name):
    return sum(map(float, open(os.path.join(work, name)).read().split())) / frames * 1000
def size(name):
    path = os.path.join(work, name)
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path)) / frames / 1e3
    return os.path.getsize(path) / frames / 1e3
print(f"{title} {width}x{height}, {frames} frames")
print(f"  tavrolin (render + encode): {ours:6.2f} frames/s, {cpu(oursTime):5.0f} ms processor"
      f" time and {size(oursOut):6.0f} kB per frame")
print(f"  ffmpeg (encode only):       {theirs:6.2f} frames/s, {cpu(theirsTime):5.0f} ms processor"
      f" time and {size(theirsOut):6.0f} kB per frame")
print(f"  ratio: {ours / theirs:.2f}")
PY
}

if [ "$what" = png ] || [ "$what" = all ]; then
    theirs=$(ffmpegRate ffmpeg -c:v png "$work/ffmpeg/still%03d.png")
    report "PNG stills" "$ours" "$theirs" ours.time ffmpeg.time ours ffmpeg
fi

if [ "$what" = avi ] || [ "$what" = all ]; then
    TAVROLIN_BENCH_KEEP_FRAMES="$work/oursavi" /usr/bin/time -f "%U %S" -o "$work/oursavi.time" \
        "$aviBench" --benchmark_filter="BM_MorphToCompressedAvi/$width/$height/0/1/" \
        --benchmark_format=json >"$work/oursavi.json"
    oursAvi=$(fps "$work/oursavi.json")
    theirsAvi=$(ffmpegRate ffmpegavi -c:v mpeg4 -q:v 7 -g 12 -pix_fmt yuv420p "$work/ffmpeg.avi")
    report "Compressed AVI (MPEG-4, quantiser 7)" "$oursAvi" "$theirsAvi" oursavi.time \
        ffmpegavi.time oursavi/movie.avi ffmpeg.avi
fi

if [ "$what" = gif ] || [ "$what" = all ]; then
    mkdir -p "$work/oursgif"
    TAVROLIN_BENCH_KEEP_FRAMES="$work/oursgif" /usr/bin/time -f "%U %S" -o "$work/oursgif.time" \
        "$bench" --benchmark_filter="BM_MorphToAnimatedGif/$width/$height/1/" \
        --benchmark_format=json >"$work/oursgif.json"
    oursGif=$(fps "$work/oursgif.json")
    theirsGif=$(ffmpegRate ffmpeggif -filter_complex \
        "[0:v]split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none" \
        "$work/ffmpeg.gif")
    report "Animated GIF (one global palette)" "$oursGif" "$theirsGif" oursgif.time \
        ffmpeggif.time oursgif/movie.gif ffmpeg.gif
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
