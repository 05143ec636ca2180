#!/usr/bin/env bash
# Every file the program writes is written through the descriptor of a new file that
# engine/files/temporary_files.cpp made (ReplacementFile hands it on, also to the libraries): a
# name could lead elsewhere by the time it is opened, through a link that another user put
# there. So no other object file of the program and its libraries may import a function that
# can open, make, truncate, copy, rename over or change the permissions of a file by its name,
# or reach such a function unseen. What an object imports is judged, not how its source spells
# the call: flags kept in a variable, a macro, a mode chosen at run time or an inlined stream
# all end in one of these imports; and an object that makes a system call itself, with the
# processor's instruction, imports nothing, so its code is looked at for that instruction.
#
# Write-capable, whatever the arguments: open, openat, creat and fopen (and their 64-bit, checked
# and other exported forms), freopen, truncate, open_by_handle_at, shm_open; rename, renameat and
# renameat2 (a file made under a new name and renamed over the name writes it as surely); chmod,
# chown and the setting or removing of extended attributes (an ACL) by name; syscall, dlsym and
# dlvsym, which reach any of these unseen; system, popen and a spawn that opens a file, whose
# shell or child opens the name; the file streams that write (std::ofstream, std::fstream) and
# std::filebuf::open, into which std::ifstream also inlines; std::filesystem's copy, copy_file,
# resize_file, rename and permissions; a QFile given a name (a virtual open through a QIODevice,
# which imports nothing, may then write it), QFile::open with a mode, QFile::copy, resize,
# rename and setPermissions by name, QTemporaryFile::rename, QDir::rename, QSaveFile,
# QImageWriter, QImage::save, QPixmap::save and QPicture::save to a name, QSettings kept in a
# named file, a QProcess's output sent to a name, QPdfWriter and QTextDocumentWriter to a name;
# FreeImage_Save, FreeImage_SaveU and FreeImage_OpenMultiBitmap; avio_open. The program opens by
# name to read in one place, engine/core/open_by_name.cpp, which takes no flag that writes and
# makes files only under names that nothing has yet, and whose one open that may write a file
# already there, OpenLockFileAt, only the copy's lock (app/core/instance_lock.cpp) may import;
# the Qt windows read a file through ui/services/reading_file.cpp, which opens it read-only. A
# few objects may import one such function each, for what only it can do: replacement_file.cpp
# renames its new file into place within the folder it holds open, and single_instance.cpp sets
# the permissions of its socket in its own runtime folder. A new file of a name that cannot be
# there yet (mkstemp, QTemporaryFile) is not judged, nor is a call on a descriptor, a FILE* or an
# open device. A program the process starts (QProcess) writes what it will: that is judged where
# it is started, not here.
#
# Usage: check_named_writes.sh OBJECT_OR_ARCHIVE...  (the program's objects and libraries, never
# those of its tests). Fails naming each object and each write-capable import or instruction.
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: check_named_writes.sh OBJECT_OR_ARCHIVE..." >&2; exit 2; }

# The objects that may import them all, by the name of their source.
allowed='^(temporary_files|open_by_name|reading_file)\.cpp\.o$'
# The objects that may import one of them each: "object<TAB>what it may import".
exceptions=$'replacement_file.cpp.o\t^(renameat|renameat2)$\nsingle_instance.cpp.o\t^fchmodat$\ninstance_lock.cpp.o\t^OpenLockFileAt\\('
c_functions='open|open64|__open|__open64|__open_2|__open64_2|openat|openat64|__openat_2|__openat64_2|creat|creat64|fopen|fopen64|_IO_fopen|_IO_file_fopen|_IO_file_open|freopen|freopen64|truncate|truncate64|open_by_handle_at|shm_open|rename|renameat|renameat2|chmod|lchmod|fchmodat|chown|lchown|fchownat|setxattr|lsetxattr|removexattr|lremovexattr|syscall|dlsym|dlvsym|system|popen|_IO_popen|_IO_proc_open|posix_spawn_file_actions_addopen|FreeImage_Save|FreeImage_SaveU|FreeImage_OpenMultiBitmap|avio_open|avio_open2'
cxx_symbols='std::basic_ofstream<|std::basic_fstream<|std::basic_filebuf<.*>::open\(|std::filesystem::(copy|copy_file|resize_file|rename|permissions)\(|^QFile::(QFile\(QString|setFileName\(|open\(QFlags|copy\(|resize\(|rename\(|setPermissions\(QString)|^QTemporaryFile::rename\(|^QDir::rename\(|^QSaveFile::|^QImageWriter::|^QImage::save\(QString|^QPixmap::save\(QString|^QPicture::save\(QString|^QSettings::(QSettings\(QString const&, QSettings::Format|setPath\()|^QProcess::setStandard(Output|Error)File\(|^QPdfWriter::QPdfWriter\(QString|^QTextDocumentWriter::(QTextDocumentWriter\(QString|setFileName\()|^OpenLockFileAt\('

status=0
for input in "$@"; do
  [ -e "$input" ] || { echo "$input: no such object or archive" >&2; exit 2; }
  # "archive:member: U symbol" for an archive, "object: U symbol" for an object.
  imports=$(nm -A -u -C "$input" 2>/dev/null | sed -E 's/^(.*): +U (.*)$/\1\t\2/' |
    awk -F'\t' -v allowed="$allowed" -v exceptions="$exceptions" \
        -v c="^(${c_functions})(@.*)?\$" -v cxx="$cxx_symbols" '
      BEGIN {
        n = split(exceptions, lines, "\n")
        for (i = 1; i <= n; ++i) { split(lines[i], parts, "\t"); may[parts[1]] = parts[2] }
      }
      {
        object = $1; sub(/^.*[:\/]/, "", object)
        if (object ~ allowed) next
        if ((object in may) && $2 ~ may[object]) next
        if ($2 ~ c || $2 ~ cxx) printf "%s: writes a file by its name (%s)\n", $1, $2
      }')
  # The instruction itself, in whatever object holds it ("archive:member" as nm names it).
  instructions=$(objdump -d --no-show-raw-insn "$input" 2>/dev/null |
    awk -v input="$input" '
      /^In archive / { archive = 1 }
      /:[ \t]+file format / { object = $1; sub(/:$/, "", object); next }
      /\t(syscall|sysenter|int +\$0x80)([ \t]|$)/ {
        named = archive ? input ":" object : object
        if (!(named in told)) printf "%s: writes a file by its name (a system call of its own)\n", named
        told[named] = 1
      }')
  found=$(printf '%s\n%s\n' "$imports" "$instructions" | sed '/^$/d')
  if [ -n "$found" ]; then
    echo "$found"
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  echo "no file is written by its name outside engine/files/temporary_files.cpp"
fi
exit "$status"
