#!/usr/bin/env bash
# Speed beside anchors run on the same data in the same run (not part of CI), as ratios:
# - the 1080p bilinear morph frame on one thread at every vector width the processor has (eight
#   lanes forced too where sixteen would be chosen, as processors without sixteen-lane vectors
#   draw), against OpenCV warping both pictures with warpAffine and blending them with
#   addWeighted into pictures made once (the floor of any warp and blend);
# - the frame with 10,096 dots over the frame with 106 dots, on one thread and on every core,
#   and on one thread with eight-lane vectors (as processors without sixteen-lane ones draw),
#   against the same growth of OpenCV's remap of both pictures along the same meshes;
# - opening a layout of 20 morphs over 21 distinct 12-megapixel camera JPEGs, against OpenCV
#   decoding the same files to BGRA on 8 threads;
# - the peak memory of that open, against OpenCV holding the 21 decoded pictures.
# Our side and the anchor run one after the other in fresh processes (for the frame on one
# thread, both on the same processor, another each round), several rounds; each
# figure is the median over the rounds, and each ratio the median of the rounds' ratios, so
# that a neighbour's load or a change of clock speed meets both sides alike.
# The anchors (python3-opencv, ffmpeg) and the photos' sources (camera photos of a desktop
# backgrounds package, made into 12-megapixel JPEGs here: EXIF with orientations, baseline and
# progressive, 4:2:0 and 4:4:4) are installed from Debian's packages when missing.
# Usage: scripts/bench-vs-anchors.sh [build folder] [rounds] [frame|dots|open|all]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
what=${3:-all}
renderBench="$build/render/render_bench"
engineBench="$build/engine/engine_bench"
for b in "$renderBench" "$engineBench"; do
    # The benchmarks are built only when asked for.
    [ -x "$b" ] || { echo "build $b first (cmake -S . -B $build -G Ninja" \
        "-DTAVROLIN_BUILD_BENCHMARKS=ON; ninja -C $build render_bench engine_bench)"; exit 1; }
done

# The anchors and the photos come from Debian's packages, installed beside the build's own.
"$(dirname "$0")/deps.sh" python3-opencv python3-numpy libjpeg-turbo-progs \
    libimage-exiftool-perl mate-backgrounds
# Debian's OpenCV binding belongs to Debian's interpreter.
python=/usr/bin/python3

work=$(mktemp -d /tmp/tavrolin-vs-anchors.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# The 21 photos are made once per build folder and kept there.
photos="$build/bench-photos"
if [ "$what" = open ] || [ "$what" = all ]; then
    if [ "$(find -L "$photos" -name 'photo*.jpg' 2>/dev/null | wc -l)" -ne 21 ]; then
        echo "making 21 camera JPEGs of 4000 x 3000 in $photos"
        rm -rf "$photos"
        mkdir -p "$photos"
        "$python" - "$photos" <<'PY'
import glob, os, subprocess, sys
import cv2
import numpy as np
out = sys.argv[1]
sources = sorted(glob.glob("/usr/share/backgrounds/mate/nature/*.jpg"))
sources.append("/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg")
# The one source with camera EXIF that every photo without its own takes its tags from.
donor = "/usr/share/backgrounds/mate/nature/Dune.jpg"
rng = np.random.default_rng(47)
for i in range(21):
    source = sources[i % len(sources)]
    picture = cv2.imread(source, cv2.IMREAD_COLOR | cv2.IMREAD_IGNORE_ORIENTATION)
    h, w = picture.shape[:2]
    # A 4:3 piece (the second time a source is used, a smaller one, mirrored) up to 4000 x 3000,
    # with a camera sensor's grain so that it holds as much detail as a real photo.
    zoom = 1.0 if i < len(sources) else 0.8
    cw = int(min(w, h * 4 / 3) * zoom)
    ch = int(cw * 3 / 4)
    x0, y0 = (w - cw) // 2, (h - ch) // 2
    piece = picture[y0:y0 + ch, x0:x0 + cw]
    if i >= len(sources):
        piece = piece[:, ::-1]
    big = cv2.resize(piece, (4000, 3000), interpolation=cv2.INTER_CUBIC).astype(np.float32)
    big += rng.normal(0.0, 4.0, big.shape).astype(np.float32)
    big = np.clip(big, 0, 255).astype(np.uint8)
    ppm = os.path.join(out, "photo.ppm")
    cv2.imwrite(ppm, big)
    name = os.path.join(out, f"photo{i:02d}.jpg")
    sample = "1x1" if i % 3 == 2 else "2x2"
    options = ["-quality", "95", "-sample", sample, "-optimize"]
    if i % 4 == 1:
        options.append("-progressive")
    with open(name, "wb") as f:
        subprocess.run(["cjpeg", *options, ppm], stdout=f, check=True)
    os.remove(ppm)
    orientation = [1, 6, 1, 8, 3][i % 5]
    subprocess.run(["exiftool", "-q", "-q", "-overwrite_original", "-TagsFromFile", source,
                    "-EXIF:all", "-TagsFromFile", donor, "-Make<Make", "-Model<Model",
                    f"-Orientation#={orientation}", "-ExifImageWidth=4000",
                    "-ExifImageHeight=3000", name], check=True)
PY
    fi
    "$python" - "$photos" <<'PY'
import glob, os, subprocess, sys
files = sorted(glob.glob(os.path.join(sys.argv[1], "photo*.jpg")))
kinds = {}
for f in files:
    info = subprocess.run(["exiftool", "-s3", "-EncodingProcess", "-YCbCrSubSampling",
                           "-Orientation#", f], capture_output=True, text=True).stdout.split("\n")
    key = (info[0].split(",")[0], info[1].split(" ")[0], "orientation " + info[2])
    kinds[key] = kinds.get(key, 0) + 1
total = sum(os.path.getsize(f) for f in files)
print(f"photos: {len(files)} of 4000 x 3000, {total / len(files) / 1e6:.1f} MB each on average")
for key, count in sorted(kinds.items()):
    print(f"  {count:2d} x {', '.join(key)}")
PY
fi

# The frames' pictures and meshes, for the anchors.
if [ "$what" != open ]; then
    TAVROLIN_BENCH_SCENES="$work" "$renderBench" --benchmark_filter='^BM_SaveScenes' \
        >/dev/null 2>&1
fi

cat >"$work/anchors.py" <<'PY'
# The anchors' side of one round: prints one line of figures.
import resource, statistics, sys, time
from concurrent.futures import ThreadPoolExecutor
import cv2
import numpy as np

def picture(folder, name, width, height):
    raw = np.fromfile(f"{folder}/{name}", dtype=np.uint8)
    return raw.reshape(height, width, 4)

def mesh(folder, name):
    with open(f"{folder}/{name}") as f:
        width, height, points, triangles, t = f.readline().split()
        width, height, points, triangles, t = int(width), int(height), int(points), int(triangles), float(t)
        p = np.array([f.readline().split() for _ in range(points)], dtype=np.float64)
        tri = np.array([f.readline().split() for _ in range(triangles)], dtype=np.int64)
    return width, height, p, tri, t

def timed(work, repeats):
    for _ in range(3):
        work()
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000)
    return times

def frame(folder):
    # One affine map per picture, fitted to the mesh: the least any warp of both pictures costs.
    cv2.setNumThreads(1)
    width, height, p, tri, t = mesh(folder, "mesh_frame.txt")
    a = picture(folder, "picture_a.bgra", width, height)
    b = picture(folder, "picture_b.bgra", width, height)
    frameAt = np.c_[p[:, 0:2], np.ones(len(p))]
    toA = np.linalg.lstsq(frameAt, p[:, 2:4], rcond=None)[0].T
    toB = np.linalg.lstsq(frameAt, p[:, 4:6], rcond=None)[0].T
    flags = cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP
    # Written into pictures made once, as a program drawing frame after frame would: made anew on
    # every call, their pages cost more than the warp itself where the system makes new pages
    # dear (some virtual machines), and the ratio would flatter us.
    wa, wb, out = (np.empty_like(a) for _ in range(3))
    def work():
        cv2.warpAffine(a, toA, (width, height), dst=wa, flags=flags)
        cv2.warpAffine(b, toB, (width, height), dst=wb, flags=flags)
        cv2.addWeighted(wa, 1 - t, wb, t, 0, dst=out)
        return out
    print(f"{statistics.median(timed(work, 25)):.3f}")

def maps(width, height, p, tri):
    # Each frame pixel's places in pictures A and B along the mesh's triangles.
    ids = np.zeros((height, width, 3), np.uint8)
    for k, (i, j, l) in enumerate(tri, start=1):
        corners = p[[i, j, l], 0:2].astype(np.int32)
        cv2.fillConvexPoly(ids, corners, (k & 255, (k >> 8) & 255, k >> 16))
    index = ids[:, :, 0].astype(np.int64) | ids[:, :, 1].astype(np.int64) << 8 | \
        ids[:, :, 2].astype(np.int64) << 16
    coefficients = np.zeros((len(tri) + 1, 2, 2, 3))
    for k, (i, j, l) in enumerate(tri, start=1):
        at = np.c_[p[[i, j, l], 0:2], np.ones(3)]
        if abs(np.linalg.det(at)) < 1e-9:
            continue
        coefficients[k, 0] = np.linalg.solve(at, p[[i, j, l], 2:4]).T
        coefficients[k, 1] = np.linalg.solve(at, p[[i, j, l], 4:6]).T
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    c = coefficients[index]
    result = []
    for side in range(2):
        mx = c[:, :, side, 0, 0] * xs + c[:, :, side, 0, 1] * ys + c[:, :, side, 0, 2]
        my = c[:, :, side, 1, 0] * xs + c[:, :, side, 1, 1] * ys + c[:, :, side, 1, 2]
        result.append((mx.astype(np.float32), my.astype(np.float32)))
    return result

def dots(folder):
    cv2.setNumThreads(1)
    width, height, sparse, sparseTri, t = mesh(folder, "mesh_100.txt")
    _, _, dense, denseTri, _ = mesh(folder, "mesh_10000.txt")
    a = picture(folder, "picture_a.bgra", width, height)
    b = picture(folder, "picture_b.bgra", width, height)
    few = maps(width, height, sparse, sparseTri)
    many = maps(width, height, dense, denseTri)
    def remap(m):
        wa = cv2.remap(a, m[0][0], m[0][1], cv2.INTER_LINEAR)
        wb = cv2.remap(b, m[1][0], m[1][1], cv2.INTER_LINEAR)
        return cv2.addWeighted(wa, 1 - t, wb, t, 0)
    fewMs, manyMs = [], []
    for _ in range(15):
        fewMs += timed(lambda: remap(few), 1)
        manyMs += timed(lambda: remap(many), 1)
    ratios = [m / f for f, m in zip(fewMs, manyMs)]
    print(f"{statistics.median(fewMs):.3f} {statistics.median(manyMs):.3f} "
          f"{statistics.median(ratios):.4f}")

def open_photos(files):
    # Eight threads each decode whole files; the pictures are held as 32-bit BGRA, as ours are.
    cv2.setNumThreads(1)
    def decode(name):
        bgr = cv2.imread(name, cv2.IMREAD_COLOR | cv2.IMREAD_IGNORE_ORIENTATION)
        return cv2.cvtColor(bgr, cv2.COLOR_BGR2BGRA)
    start = time.perf_counter()
    with ThreadPoolExecutor(8) as pool:
        held = list(pool.map(decode, files))
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 / 1e6
    print(f"{seconds:.4f} {peak:.1f} {sum(h.nbytes for h in held) / 1e6:.1f}")

if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "frame":
        frame(sys.argv[2])
    elif kind == "dots":
        dots(sys.argv[2])
    else:
        open_photos(sys.argv[2:])
PY

# The median real time of the frame at each vector width, 8 then 16 lanes; nan for a width the
# processor lacks (the benchmark skips it).
widths() {
    "$python" -c 'import json, sys
entries = json.load(open(sys.argv[1]))["benchmarks"]
def median(lanes):
    found = [e["real_time"] for e in entries if e.get("aggregate_name") == "median"
             and f"/lanes:{lanes}/" in e["name"] and not e.get("error_occurred")]
    return f"{found[0]:.4f}" if found else "nan"
print(median(8), median(16))' "$work/ours.json"
}

# Figures of the benchmark's JSON by name, from its first entry or from its median aggregate.
figures() {
    "$python" -c 'import json, sys
entries = json.load(open(sys.argv[1]))["benchmarks"]
if sys.argv[2] == "median":
    entries = [e for e in entries if e.get("aggregate_name") == "median"]
print(" ".join(f"{entries[0][name]:.4f}" for name in sys.argv[3:]))' "$work/ours.json" "$@"
}

# Our side of one round, one line of figures.
ours() {
    local kind=$1
    case "$kind" in
    frame)
        "$renderBench" --benchmark_filter='^BM_MorphFrame/bilinear:1/alpha:0/threads:1/lanes:(8|16)/' \
            --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_format=json \
            >"$work/ours.json"
        widths
        ;;
    dots)
        # One thread, every core, and one thread on the eight-lane sibling (as a processor
        # without sixteen-lane vectors draws).
        for run in threads:1/lanes:0 threads:0/lanes:0 threads:1/lanes:8; do
            "$renderBench" \
                --benchmark_filter="^BM_ManyDotsOverFewDots/cells:99/even:1/$run/" \
                --benchmark_format=json >"$work/ours.json"
            echo -n "$(figures first few_ms many_ms ratio lanes) "
        done
        echo
        ;;
    open)
        TAVROLIN_BENCH_PHOTOS="$photos" "$engineBench" --benchmark_filter='^BM_OpenCameraPhotos' \
            --benchmark_format=json >"$work/ours.json"
        figures first real_time MB_peak MB_held
        ;;
    esac
}

anchor() {
    case "$1" in
    frame | dots) "$python" "$work/anchors.py" "$1" "$work" ;;
    open) "$python" "$work/anchors.py" open "$photos"/photo*.jpg ;;
    esac
}

kinds=()
case "$what" in
all) kinds=(frame dots open) ;;
*) kinds=("$what") ;;
esac

# A first open of the photos reads them into the file cache, so that neither side meets the disk.
if [[ " ${kinds[*]} " == *" open "* ]]; then cat "$photos"/photo*.jpg >/dev/null; fi

# The processors this script may run on. A virtual machine's processors need not run at one
# speed (seen: the same frame in 13.5 ms on some, 16 ms on others, for as long as a process
# stays), so both sides of a one-thread round run on the same processor, a different one each
# round.
read -ra processors <<<"$("$python" -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
# Keeps the calling subshell, and what it starts, on one processor for a one-thread kind.
pin() {
    [ "$1" = frame ] || return 0
    taskset -pc "$2" "$BASHPID" >/dev/null
}

for ((round = 1; round <= rounds; ++round)); do
    processor=${processors[$(((round - 1) % ${#processors[@]}))]}
    for kind in "${kinds[@]}"; do
        line=$(pin "$kind" "$processor" && ours "$kind")
        echo "$round $kind ours $line" >>"$work/rounds.txt"
        line=$(pin "$kind" "$processor" && anchor "$kind")
        echo "$round $kind anchor $line" >>"$work/rounds.txt"
    done
    echo "round $round of $rounds done"
done

"$python" - "$work/rounds.txt" <<'PY'
import math, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    round_, kind, side, *figures = line.split()
    rows.setdefault((kind, side), []).append([float(f) for f in figures])
med = statistics.median
def column(kind, side, i):
    return [r[i] for r in rows[(kind, side)]]
def ratio(kind, i, j=None, anchorIndex=None):
    ours = column(kind, "ours", i)
    theirs = column(kind, "anchor", i if anchorIndex is None else anchorIndex)
    return med([o / t for o, t in zip(ours, theirs)])
table = []
if ("frame", "ours") in rows:
    for i, lanes in enumerate((8, 16)):
        if any(math.isnan(f) for f in column("frame", "ours", i)):
            continue
        table.append((f"1080p morph frame, one thread, {lanes} lanes",
                      f"{med(column('frame', 'ours', i)):.2f} ms",
                      "OpenCV 2 warpAffine + addWeighted",
                      f"{med(column('frame', 'anchor', 0)):.2f} ms",
                      f"{ratio('frame', i, anchorIndex=0):.2f}", "<= 0.65"))
if ("dots", "ours") in rows:
    for label, base in (("one thread", 0), ("every core", 4), ("one thread", 8)):
        lanes = int(column("dots", "ours", base + 3)[0])
        table.append((f"10,096 / 106 dots, {label}, {lanes} lanes",
                      f"{med(column('dots', 'ours', base + 1)):.2f} / "
                      f"{med(column('dots', 'ours', base)):.2f} ms = "
                      f"{med(column('dots', 'ours', base + 2)):.2f}",
                      "OpenCV remap, one thread",
                      f"{med(column('dots', 'anchor', 1)):.2f} / "
                      f"{med(column('dots', 'anchor', 0)):.2f} ms = "
                      f"{med(column('dots', 'anchor', 2)):.2f}",
                      f"{med(column('dots', 'ours', base + 2)):.2f}", "<= 1.3"))
if ("open", "ours") in rows:
    table.append(("open 20 morphs over 21 12-MP JPEGs", f"{med(column('open', 'ours', 0)):.2f} s",
                  "OpenCV decode to BGRA, 8 threads", f"{med(column('open', 'anchor', 0)):.2f} s",
                  f"{ratio('open', 0):.2f}", "<= 1.1"))
    table.append(("peak memory after the open", f"{med(column('open', 'ours', 1)):.0f} MB",
                  "OpenCV holding the 21 pictures", f"{med(column('open', 'anchor', 1)):.0f} MB",
                  f"{ratio('open', 1):.2f}", "<= 1.0"))
print(f"\nmedians of {len(next(iter(rows.values())))} rounds (ratio: ours over the anchor;"
      " for the dots, our own growth)")
print("| case | ours | anchor | anchor's figure | ratio | target |")
print("|---|---|---|---|---|---|")
for row in table:
    print("| " + " | ".join(row) + " |")
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
