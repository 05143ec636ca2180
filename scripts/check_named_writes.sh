#!/usr/bin/env bash
# Every file the program writes is written through the descriptor of a new file that
# engine/files/temporary_files.cpp made (ReplacementFile hands it on, also to the libraries): a
# name could lead elsewhere by the time it is opened, through a link that another user put
# there. So no other source file of the program may open a file for writing by its name: fopen
# with a writing mode, std::ofstream or std::fstream, open or creat with a flag that writes,
# openat with one and without O_NOFOLLOW or against the current folder, truncate, QFile or
# QSaveFile opened to write, QImageWriter, FreeImage_Save, avio_open, or a copy of a file. A new
# file of a name that cannot be there yet (mkstemp, O_EXCL) is not judged. Tests, benchmarks,
# fuzzers and their support files may write as they like. Fails naming every such call.
set -euo pipefail
source_dir=${1:?usage: check_named_writes.sh SOURCE_DIR}
cd "$source_dir"

allowed=engine/files/temporary_files.cpp

find engine render media sharing ui dialogs app -type f \( -name '*.h' -o -name '*.cpp' \) \
  ! -name '*_test.cpp' ! -name '*_bench.cpp' ! -name '*_fuzz.cpp' ! -name '*test_support*' \
  ! -name '*test_util*' ! -name 'test_*' ! -name '*_test_engine.h' ! -path '*/fuzz/*' \
  ! -path "$allowed" -print0 | sort -z | xargs -0 -r awk '
# A call may run over several lines: it is judged once its statement ends (at ";" or "{").
function judge(file, line, text,    reason) {
  reason = ""
  if (text ~ /(^|[^A-Za-z0-9_])f(re)?open(64)?[[:space:]]*\(/ && text !~ /"r[bce]*"/)
    reason = "fopen with a mode that writes"
  else if (text ~ /(^|[^A-Za-z0-9_])(std::)?o?fstream([^A-Za-z0-9_]|$)/)
    reason = "a file stream that writes"
  else if (text ~ /(^|[^A-Za-z0-9_:])(::)?(open|open64|creat)[[:space:]]*\(/ &&
           (text ~ /creat[[:space:]]*\(/ || text ~ /O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)/))
    reason = "open with a flag that writes"
  else if (text ~ /openat[[:space:]]*\(/ && text ~ /O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)/ &&
           (text !~ /O_NOFOLLOW/ || text ~ /AT_FDCWD/))
    reason = "openat that writes without O_NOFOLLOW, or against the current folder"
  else if (text ~ /(^|[^A-Za-z0-9_.>])(::)?truncate[[:space:]]*\(/)
    reason = "truncate by name"
  else if (text ~ /QSaveFile|QImageWriter/)
    reason = "a Qt file writer"
  else if (text ~ /(QIODevice|QFile)::(WriteOnly|ReadWrite|Append|Truncate)/)
    reason = "a QFile opened to write"
  else if (text ~ /FreeImage_SaveU?[[:space:]]*\(/)
    reason = "FreeImage_Save by name"
  else if (text ~ /avio_open2?[[:space:]]*\(/)
    reason = "avio_open by name"
  else if (text ~ /copy_file[[:space:]]*\(|QFile::copy[[:space:]]*\(|(std::filesystem|fs)::copy[[:space:]]*\(/)
    reason = "a copy of a file by name"
  if (reason != "") {
    printf "%s:%s: writes a file by its name (%s): %s\n", file, line, reason, text
    status = 1
  }
}
FNR == 1 { pending = ""; in_comment = 0 }
{
  text = $0
  # Comments and the insides of other strings than short mode strings say nothing.
  if (in_comment) {
    if (index(text, "*/") == 0) next
    text = substr(text, index(text, "*/") + 2); in_comment = 0
  }
  gsub(/\/\*[^*]*\*+([^\/*][^*]*\*+)*\//, "", text)
  if (match(text, /\/\*/)) { text = substr(text, 1, RSTART - 1); in_comment = 1 }
  sub(/\/\/.*$/, "", text)
  # Includes and other preprocessor lines name headers, not calls.
  if (pending == "" && text ~ /^[[:space:]]*#/) next
  if (pending == "") start = FNR
  pending = pending (pending == "" ? "" : " ") text
  if (pending ~ /[;{}][[:space:]]*$/) {
    judge(FILENAME, start, pending)
    pending = ""
  }
}
END {
  if (status == 0) print "no file is written by its name outside '"$allowed"'"
  exit status
}' || exit 1
