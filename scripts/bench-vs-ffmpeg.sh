#!/usr/bin/env bash
# Side by side with ffmpeg on the same frames (not part of CI): renders 100 frames of the
# benchmark's two-photo morph to PNG stills through the real render path, then has ffmpeg
# encode those very frames to PNG stills on all cores, and prints both rates and the ratio.
# Usage: scripts/bench-vs-ffmpeg.sh [build folder] [width] [height]
set -euo pipefail
build=${1:-build}
width=${2:-1920}
height=${3:-1080}
bench="$build/render/render_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target render_bench)"; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed"; exit 1; }

work=$(mktemp -d /tmp/tavrolin-vs-ffmpeg.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours" "$work/ffmpeg"

# Ours: render and encode (the benchmark prints frames per second).
# The machine may be shared: the processor seconds per frame are printed beside the rates.
TAVROLIN_BENCH_KEEP_FRAMES="$work/ours" /usr/bin/time -f "%U %S" -o "$work/ours.time" "$bench" \
    --benchmark_filter="BM_MorphToPngStills/$width/$height/1/" --benchmark_format=json \
    >"$work/ours.json"
ours=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["benchmarks"][0]["fps"])' \
    "$work/ours.json")

# The same frames as raw pictures, so ffmpeg's figure is its encoder alone.
ffmpeg -v error -y -i "$work/ours/still%03d.png" -f rawvideo -pix_fmt rgb24 "$work/frames.raw"
frames=$(( $(stat -c %s "$work/frames.raw") / (width * height * 3) ))
start=$(date +%s.%N)
/usr/bin/time -f "%U %S" -o "$work/ffmpeg.time" ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 \
    -s "${width}x${height}" -i "$work/frames.raw" -threads 0 -c:v png "$work/ffmpeg/still%03d.png"
end=$(date +%s.%N)
theirs=$(python3 -c "print($frames / ($end - $start))")

python3 - "$ours" "$theirs" "$width" "$height" "$frames" "$work" <<'PY'
import os, sys
ours, theirs = float(sys.argv[1]), float(sys.argv[2])
frames, work = int(sys.argv[5]), sys.argv[6]
def cpu(name):
    return sum(map(float, open(os.path.join(work, name)).read().split())) / frames * 1000
def size(folder):
    path = os.path.join(work, folder)
    return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path)) / frames / 1e3
print(f"PNG stills {sys.argv[3]}x{sys.argv[4]}, {frames} frames")
print(f"  tavrolin (render + encode): {ours:6.2f} frames/s, {cpu('ours.time'):5.0f} ms processor"
      f" time and {size('ours'):6.0f} kB per frame")
print(f"  ffmpeg png (encode only):   {theirs:6.2f} frames/s, {cpu('ffmpeg.time'):5.0f} ms processor"
      f" time and {size('ffmpeg'):6.0f} kB per frame")
print(f"  ratio: {ours / theirs:.2f}")
PY
