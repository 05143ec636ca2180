#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-10}"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTAVROLIN_BUILD_FUZZERS=ON -DTAVROLIN_BUILD_TESTS=OFF -DTAVROLIN_BUILD_BENCHMARKS=OFF \
      -DTAVROLIN_BUILD_APP=OFF >/dev/null
mapfile -t fuzzers < <(cd "$root" && git ls-files '*_fuzz.cpp' | xargs -r -n1 basename | sed 's/\.cpp$//')
[ ${#fuzzers[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }
cmake --build "$root/build-fuzz" -j "$(nproc)" --target "${fuzzers[@]}"
failed=0
for f in "${fuzzers[@]}"; do
  bin="$(find "$root/build-fuzz" -type f -name "$f" -perm -u+x | head -n1)"
  corpus="$(mktemp -d)"
  if "$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$corpus" >"$corpus.log" 2>&1; then
    echo "fuzz: $f ok ($(grep -c . "$corpus.log") log lines)"
  else
    echo "fuzz: $f FAILED"; tail -n 40 "$corpus.log"; failed=1
  fi
  rm -rf "$corpus" "$corpus.log"
done
exit $failed
