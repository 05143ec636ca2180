#!/usr/bin/env bash
# The README's Installing commands build the program and what it installs, and nothing that only
# the tests or the benchmarks need: configured as written (into a scratch folder), the build looks
# for neither GoogleTest nor the benchmark library and makes no program but the program itself.
# Usage: install_commands_test.sh SOURCE_DIR
set -euo pipefail
root="$(cd "${1:?usage: install_commands_test.sh SOURCE_DIR}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

configure="$(sed -n '/^## Installing/,/^## /p' "$root/README.md" |
  grep -m1 -E '^ +cmake -S \. -B build ' || true)"
[ -n "$configure" ] || { echo "the README's Installing section has no configure command"; exit 1; }
read -ra words <<<"$configure"
# The build folder the README names becomes the scratch one; every other word stays.
args=()
previous=""
for word in "${words[@]:1}"; do
  [ "$previous" = -B ] && word="$scratch/build"
  args+=("$word")
  previous="$word"
done
(cd "$root" && cmake "${args[@]}") >"$scratch/configure.log" 2>&1 \
  || { echo "configuring as the README says failed:"; cat "$scratch/configure.log"; exit 1; }

looked_for="$(grep -E '^(GTest|benchmark)_DIR:' "$scratch/build/CMakeCache.txt" || true)"
[ -z "$looked_for" ] || { echo "an installation build looks for test libraries: $looked_for"; exit 1; }
programs="$(ninja -C "$scratch/build" -t targets all | sed -n 's/: CXX_EXECUTABLE_LINKER_.*//p')"
[ "$programs" = app/tavrolin ] || { echo "an installation build makes the programs" $programs; exit 1; }
echo "the Installing commands build the program alone"
