#!/usr/bin/env bash
# Builds the Qt-free modules (engine, render, media, sharing) with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, runs their tests, then the fuzz smoke runs on the same build.
# The fuzzers' coverage instrumentation is in the libraries the tests use too: one build of
# the libraries serves both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_RELEASE="-O1 -g1" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
      -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BUILD_FUZZERS=ON -DTAVROLIN_BUILD_TESTS=ON \
      -DTAVROLIN_BUILD_BENCHMARKS=OFF -DTAVROLIN_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j "$jobs"
# Every finding fails its test; the report names the line.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
# The page tests that drive a browser are left to the ordinary run: the browser is not
# instrumented, and they cost more than any other test here.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE benchmark \
      -E 'HtmlPageTest\.(PlayerStepsThroughTheFramesInABrowser|PagesOfASubfolderRender)'
"$root/scripts/fuzz-smoke.sh" "$build"
