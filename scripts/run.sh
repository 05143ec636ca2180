#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTAVROLIN_BUILD_TESTS=OFF -DTAVROLIN_BUILD_BENCHMARKS=OFF
cmake --build "$root/build"
if [ -x "$root/build/app/tavrolin" ]; then
  exec "$root/build/app/tavrolin" "$@"
else
  echo "The build did not produce build/app/tavrolin; see the messages above." >&2
  exit 1
fi
