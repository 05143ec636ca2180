#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds. Given a build
# folder already configured with the fuzzers (scripts/sanitize.sh makes one), uses that.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-10}"
build="${1:-$root/build-fuzz}"
if [ $# -eq 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DTAVROLIN_BUILD_FUZZERS=ON -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BUILD_TESTS=OFF \
        -DTAVROLIN_BUILD_BENCHMARKS=OFF -DTAVROLIN_BUILD_APP=OFF >/dev/null
fi
mapfile -t fuzzers < <(cd "$root" && git ls-files '*_fuzz.cpp' | xargs -r -n1 basename | sed 's/\.cpp$//')
[ ${#fuzzers[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }
cmake --build "$build" -j "$(nproc)" --target "${fuzzers[@]}"
failed=0
for f in "${fuzzers[@]}"; do
  bin="$(find "$build" -type f -name "$f" -perm -u+x | head -n1)"
  corpus="$(mktemp -d)"
  if "$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$corpus" >"$corpus.log" 2>&1; then
    echo "fuzz: $f ok ($(grep -c . "$corpus.log") log lines)"
  else
    echo "fuzz: $f FAILED"; tail -n 40 "$corpus.log"; failed=1
  fi
  rm -rf "$corpus" "$corpus.log"
done
exit $failed
