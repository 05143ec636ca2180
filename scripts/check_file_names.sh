#!/usr/bin/env bash
# One file name, one thing: no two source files in different folders share a base name, so that
# a name met in an include, a stack or a build log leads to one file. A header and its source
# beside it (foo.h, foo.cpp) are one thing. Fails naming every folder that shares a name.
set -euo pipefail
source_dir=${1:?usage: check_file_names.sh SOURCE_DIR}
cd "$source_dir"

folders=(engine render media sharing ui dialogs app tests)
find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort | awk '
{
  name = $0; sub(/.*\//, "", name); sub(/\.[^.]*$/, "", name)
  folder = $0; sub(/\/[^\/]*$/, "", folder)
  files[name] = files[name] " " $0
  if (!((name, folder) in seen)) { seen[name, folder] = 1; folders[name]++ }
}
END {
  status = 0
  for (name in folders)
    if (folders[name] > 1) {
      printf "%s names files in more than one folder:%s\n", name, files[name]
      status = 1
    }
  if (status == 0) print "every file name names one thing"
  exit status
}'
