#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="$(nproc)"
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build-test" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" -LE benchmark
"$root/scripts/fuzz-smoke.sh"
