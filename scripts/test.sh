#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# Every source file keeps the project's format.
(cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror)
jobs="$(nproc)"
# Every target, the benchmarks included so that they keep compiling (no test runs them), and a
# warning in the project's own files fails the build; lld makes the cold build faster. Without
# precompiled headers, which would give a file the headers it forgot to include: each file the
# build compiles compiles on its own includes, and the check after it compiles the rest alone
# (the headers no source includes first, the fuzzers).
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTAVROLIN_BUILD_BENCHMARKS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
      -DTAVROLIN_PRECOMPILE_HEADERS=OFF -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build "$root/build-test" -j "$jobs"
"$root/scripts/check_own_includes.sh" "$root" "$root/build-test"
export QT_QPA_PLATFORM=offscreen
# A comma-decimal locale for the tests that prove files and texts ignore the process locale.
mkdir -p "$root/build-test/locales"
localedef -i de_DE -f UTF-8 "$root/build-test/locales/de_DE.UTF-8" 2>/dev/null || true
export LOCPATH="$root/build-test/locales"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" -LE benchmark
# The Qt-free modules again under the address and undefined-behaviour sanitizers, with the
# fuzz smoke runs.
"$root/scripts/sanitize.sh"
