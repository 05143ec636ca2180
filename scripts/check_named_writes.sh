#!/usr/bin/env bash
# Every file the program writes is written through the descriptor of a new file that
# engine/files/temporary_files.cpp made (ReplacementFile hands it on, also to the libraries): a
# name could lead elsewhere by the time it is opened, through a link that another user put
# there. So no other object file of the program and its libraries may import a function that
# can open, make, truncate or copy a file by its name. What an object imports is judged, not
# how its source spells the call: flags kept in a variable, a macro, a mode chosen at run time
# or an inlined stream all end in one of these imports.
#
# Write-capable, whatever the arguments: open, openat, creat and fopen (and their 64-bit and
# checked forms), freopen, truncate; the file streams that write (std::ofstream, std::fstream)
# and std::filebuf::open, into which std::ifstream also inlines; std::filesystem's copy,
# copy_file and resize_file; a QFile given a name (a virtual open through a QIODevice, which
# imports nothing, may then write it), QFile::open with a mode, QFile::copy and resize, QSaveFile,
# QImageWriter, QImage::save and QPixmap::save to a name; FreeImage_Save, FreeImage_SaveU and
# FreeImage_OpenMultiBitmap; avio_open. The program opens by name to read in one place,
# engine/core/open_by_name.cpp, which takes no flag that writes and makes files only under names
# that nothing has yet (and a copy's lock file in its own runtime folder); the Qt windows read a
# file through ui/services/reading_file.cpp, which opens it read-only. A new file of a name that cannot be there yet (mkstemp, QTemporaryFile) is
# not judged, nor is a call on a descriptor, a FILE* or an open device.
#
# Usage: check_named_writes.sh OBJECT_OR_ARCHIVE...  (the program's objects and libraries, never
# those of its tests). Fails naming each object and each write-capable import.
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: check_named_writes.sh OBJECT_OR_ARCHIVE..." >&2; exit 2; }

# The objects that may import them, by the name of their source.
allowed='^(temporary_files|open_by_name|reading_file)\.cpp\.o$'
c_functions='open|open64|__open_2|__open64_2|openat|openat64|__openat_2|__openat64_2|creat|creat64|fopen|fopen64|freopen|freopen64|truncate|truncate64|FreeImage_Save|FreeImage_SaveU|FreeImage_OpenMultiBitmap|avio_open|avio_open2'
cxx_symbols='std::basic_ofstream<|std::basic_fstream<|std::basic_filebuf<.*>::open\(|std::filesystem::(copy|copy_file|resize_file)\(|^QFile::(QFile\(QString|setFileName\(|open\(QFlags|copy\(|resize\()|^QSaveFile::|^QImageWriter::|^QImage::save\(QString|^QPixmap::save\(QString'

status=0
for input in "$@"; do
  [ -e "$input" ] || { echo "$input: no such object or archive" >&2; exit 2; }
  # "archive:member: U symbol" for an archive, "object: U symbol" for an object.
  found=$(nm -A -u -C "$input" 2>/dev/null | sed -E 's/^(.*): +U (.*)$/\1\t\2/' |
    awk -F'\t' -v allowed="$allowed" -v c="^(${c_functions})(@.*)?\$" -v cxx="$cxx_symbols" '
      {
        object = $1; sub(/^.*[:\/]/, "", object)
        if (object ~ allowed) next
        if ($2 ~ c || $2 ~ cxx) printf "%s: writes a file by its name (%s)\n", $1, $2
      }')
  if [ -n "$found" ]; then
    echo "$found"
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  echo "no file is written by its name outside engine/files/temporary_files.cpp"
fi
exit "$status"
