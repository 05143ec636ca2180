#!/usr/bin/env bash
# Builds the Qt-free modules with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the tests of the engine, the renderer and the sharing clients (the readers, encoders and
# protocol code that outside input reaches), then the fuzz smoke runs on the same build. The
# movie layer's tests are left to the ordinary run: they mostly exercise FFmpeg's own encoders,
# and are the slowest here to build and to run. The fuzzers' coverage instrumentation is in the libraries
# the tests use too: one build of the libraries serves both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_RELEASE="-O1 -g1" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
      -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BUILD_FUZZERS=ON -DTAVROLIN_BUILD_TESTS=ON \
      -DTAVROLIN_BUILD_BENCHMARKS=OFF -DTAVROLIN_BUILD_APP=OFF -DTAVROLIN_PRECOMPILE_HEADERS=ON \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
modules=(engine render sharing)
cmake --build "$build" -j "$jobs" --target "${modules[@]/%/_tests}"
# Every finding fails its test; the report names the line.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
# The page tests that drive a browser are left to the ordinary run: the browser is not
# instrumented, and they cost more than any other test here. So are the runs as a plain user,
# which would run every test here a second time.
for module in "${modules[@]}"; do
  ctest --test-dir "$build/$module" --output-on-failure -j "$jobs" -LE 'benchmark|plain_user' \
        -E 'HtmlPageTest\.(PlayerStepsThroughTheFramesInABrowser|PagesOfASubfolderRender)'
done
"$root/scripts/fuzz-smoke.sh" "$build"
