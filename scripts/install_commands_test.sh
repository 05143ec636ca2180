#!/usr/bin/env bash
# The README's Installing commands build the program and what it installs, and nothing that only
# the tests or the benchmarks need: configured as written (into a scratch folder), the build looks
# for neither GoogleTest nor the benchmark library and makes no program but the program itself.
# Usage: install_commands_test.sh SOURCE_DIR
set -euo pipefail
root="$(cd "${1:?usage: install_commands_test.sh SOURCE_DIR}" && pwd)"
source "$(dirname "$0")/readme_commands.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mapfile -t args < <(readme_configure "$root" Installing "$scratch/build")
[ ${#args[@]} -gt 0 ] || { echo "the README's Installing section has no configure command"; exit 1; }
(cd "$root" && cmake "${args[@]}") >"$scratch/configure.log" 2>&1 \
  || { echo "configuring as the README says failed:"; cat "$scratch/configure.log"; exit 1; }

looked_for="$(grep -E '^(GTest|benchmark)_DIR:' "$scratch/build/CMakeCache.txt" || true)"
[ -z "$looked_for" ] || { echo "an installation build looks for test libraries: $looked_for"; exit 1; }
programs="$(programs_built "$scratch/build")"
[ "$programs" = app/tavrolin ] || { echo "an installation build makes the programs" $programs; exit 1; }
echo "the Installing commands build the program alone"
