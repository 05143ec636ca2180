#!/usr/bin/env bash
# Every C++ file of the project compiles on its own includes. A build without precompiled headers
# checks each source it compiles, and each header that a source it compiles includes first; this
# checks the rest (-fsyntax-only): every header no source includes first, alone, through a file
# that includes nothing else, and every source no target of the build compiles (the fuzzers,
# without clang), each with the flags of the source in or below its folder, or the nearest folder
# above, that searches the most folders for includes. Fails naming every file that does not
# compile, with the compiler's words.
# Usage: check_own_includes.sh SOURCE_DIR BUILD_DIR (a Ninja build without precompiled headers,
# built: moc and the embedded texts make headers the files include)
set -euo pipefail
source_dir="$(cd "${1:?usage: check_own_includes.sh SOURCE_DIR BUILD_DIR}" && pwd)"
build_dir="$(cd "${2:?usage: check_own_includes.sh SOURCE_DIR BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The compile commands of the project's own sources, one "source<TAB>command" a line, without
# the dependency file and the object; the command ends where the source is named.
ninja -C "$build_dir" -t commands | awk -v src="$source_dir/" -v build="$build_dir/" '
  match($0, / -c [^ ]+$/) {
    file = substr($0, RSTART + 4)
    if (index(file, src) != 1 || index(file, build) == 1 || (file in seen)) next
    seen[file] = 1
    command = substr($0, 1, RSTART - 1)
    gsub(/ -MD -MT [^ ]+ -MF [^ ]+/, "", command)
    gsub(/ -o [^ ]+/, "", command)
    print file "\t" command
  }' >"$work/commands"
[ -s "$work/commands" ] || { echo "no compile commands in $build_dir"; exit 1; }
if grep -q 'cmake_pch' "$work/commands"; then
  echo "$build_dir uses precompiled headers, which hide what a file does not include"
  exit 1
fi

# Every C++ file of the tree, new ones not yet added included, and the header each compiled source
# includes first, as the compiler finds it (beside the source, else from the source root).
(cd "$source_dir" && git ls-files --cached --others --exclude-standard '*.cpp' '*.c' '*.h') \
  | sed "s|^|$source_dir/|" >"$work/files"
cut -f1 "$work/commands" | while read -r source; do
  first="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p;/^[[:space:]]*#[[:space:]]*include/q' "$source")"
  [ -n "$first" ] || continue
  beside="$(dirname "$source")/$first"
  if [ -f "$beside" ]; then realpath -m "$beside"; else realpath -m "$source_dir/$first"; fi
done >"$work/first"

# The files left, each with the command it is checked with.
awk -F'\t' '
  FILENAME == ARGV[1] { first[$1] = 1; next }
  FILENAME == ARGV[2] {
    own[$1] = 1
    width = gsub(/ -I| -isystem /, "&", $2)
    dir = $1
    while (sub(/\/[^\/]*$/, "", dir) && dir != "")
      if (!(dir in widest) || width > best[dir]) { widest[dir] = $2; best[dir] = width }
    next
  }
  {
    file = $0
    if ((file in own) || (file in first)) next
    dir = file
    do { sub(/\/[^\/]*$/, "", dir) } while (!(dir in widest) && dir ~ /\//)
    kind = file ~ /\.h$/ ? "header" : "source"
    print kind "\t" file "\t" ((dir in widest) ? widest[dir] : "")
  }' "$work/first" "$work/commands" "$work/files" >"$work/checks"

# check N: checks the file on line N of the list, leaving what the compiler said in failed/N.
check() {
  local kind file command out="$work/failed/$1"
  IFS=$'\t' read -r kind file command < <(sed -n "$1p" "$work/checks")
  {
    echo "$file"
    if [ -z "$command" ]; then
      echo "no source in or below its folder or one above is compiled, to take the flags from"
      false
    elif [ "$kind" = header ]; then
      printf '#include "%s"\n' "$file" | (cd "$build_dir" && eval "$command -fsyntax-only -w -x c++ -") 2>&1
    else
      (cd "$build_dir" && eval "$command -fsyntax-only -w $file") 2>&1
    fi
  } >"$out" && rm -f "$out"
}
export -f check
export work build_dir
mkdir "$work/failed"
count="$(wc -l <"$work/checks")"
[ "$count" -eq 0 ] || seq "$count" | xargs -P "$(nproc)" -n 1 bash -c 'check "$1"' _ || true

failed=("$work"/failed/*)
if [ -e "${failed[0]}" ]; then
  for out in "${failed[@]}"; do
    echo "== $(head -n 1 "$out" | sed "s|^$source_dir/||") does not compile on its own includes:"
    tail -n +2 "$out" | head -n 20
  done
  echo "${#failed[@]} of $count files the build does not compile alone do not compile on their own includes"
  exit 1
fi
echo "the $count files the build does not compile alone compile on their own includes"
