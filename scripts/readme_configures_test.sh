#!/usr/bin/env bash
# The README's configure commands work in one build folder one after the other, in either order,
# as a reader who builds, installs and builds the tests again meets them: Building and testing's
# (with the benchmarks added, as that section offers), then Installing's, then Building and
# testing's again. Each succeeds and configures what its section says: the tests (and the
# benchmarks where asked for) on a Ninja build, then the program alone in Release, then the tests
# in RelWithDebInfo.
# Usage: readme_configures_test.sh SOURCE_DIR
set -euo pipefail
root="$(cd "${1:?usage: readme_configures_test.sh SOURCE_DIR}" && pwd)"
source "$(dirname "$0")/readme_commands.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
folder="$scratch/build"

mapfile -t building < <(readme_configure "$root" "Building and testing" "$folder")
mapfile -t installing < <(readme_configure "$root" Installing "$folder")
[ ${#building[@]} -gt 0 ] || { echo "the README's Building and testing has no configure command"; exit 1; }
[ ${#installing[@]} -gt 0 ] || { echo "the README's Installing has no configure command"; exit 1; }

# configure WHAT WORDS...: runs the configure in the folder; fails naming WHAT where it fails.
configure() {
  local what="$1"
  shift
  (cd "$root" && cmake "$@") >"$scratch/configure.log" 2>&1 \
    || { echo "$what failed after what came before:"; cat "$scratch/configure.log"; exit 1; }
}
# cached NAME: the value the folder's cache holds for NAME.
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$folder/CMakeCache.txt"
}
# expect WHAT NAME VALUE: the cache holds VALUE for NAME after WHAT.
expect() {
  [ "$(cached "$2")" = "$3" ] || { echo "after $1, $2 is '$(cached "$2")', not '$3'"; exit 1; }
}

configure "Building and testing's configure, with the benchmarks" \
  "${building[@]}" -DTAVROLIN_BUILD_BENCHMARKS=ON
expect "Building and testing's configure" CMAKE_GENERATOR Ninja
expect "Building and testing's configure" TAVROLIN_BUILD_TESTS ON
programs_built "$folder" | grep -qx render/render_bench \
  || { echo "no benchmarks after Building and testing's configure with them"; exit 1; }

configure "Installing's configure" "${installing[@]}"
expect "Installing's configure" CMAKE_BUILD_TYPE Release
programs="$(programs_built "$folder")"
[ "$programs" = app/tavrolin ] \
  || { echo "after Installing's configure the folder makes the programs" $programs; exit 1; }

configure "Building and testing's configure" "${building[@]}"
expect "Building and testing's configure" CMAKE_BUILD_TYPE RelWithDebInfo
expect "Building and testing's configure" TAVROLIN_BUILD_TESTS ON
echo "the README's configures work in one folder one after the other"
