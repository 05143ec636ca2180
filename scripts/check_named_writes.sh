#!/usr/bin/env bash
# Every file the program writes is written through the descriptor of a new file that
# engine/placing/temporary_files.cpp made (ReplacementFile hands it on, also to the libraries): a
# name could lead elsewhere by the time it is opened, through a link that another user put
# there. So no other object file of the program and its libraries may import a function that
# can open, make, link, truncate, copy, rename over or change the permissions of a file by its
# name, or reach such a function unseen. What an object imports is judged, not how its source
# spells the call: flags kept in a variable, a macro, a mode chosen at run time or an inlined
# stream all end in one of these imports; and an object that makes a system call itself, with
# the processor's instruction, imports nothing, so its code is looked at for that instruction.
#
# Write-capable, whatever the arguments: open, openat, creat and fopen (and their 64-bit, checked
# and other exported forms), freopen, truncate, open_by_handle_at, shm_open; rename, renameat and
# renameat2 (a file made under a new name and renamed over the name writes it as surely); link,
# linkat, symlink and symlinkat, which make a name; chmod, chown and the setting or removing of
# extended attributes (an ACL) by name; syscall, dlsym, dlvsym and QLibrary::resolve, which reach
# any of these unseen; system, popen and a spawn that opens a file, whose shell or child opens the
# name; the file streams that write (std::ofstream, std::fstream) and std::filebuf::open, into
# which std::ifstream also inlines; std::filesystem's copy, copy_file, copy_symlink,
# create_symlink, create_directory_symlink, create_hard_link, resize_file, rename and permissions;
# a QFile given a name (a virtual open through a QIODevice, which imports nothing, may then write
# it), QFile::open with a mode, QFile::copy, link, resize, rename and setPermissions by name,
# QTemporaryFile::rename, QDir::rename, QSaveFile, QLockFile, QImageWriter, QImage::save,
# QPixmap::save and QPicture::save to a name, QSettings kept in a named file, a QProcess's output
# sent to a name, QPdfWriter and QTextDocumentWriter to a name; FreeImage_Save, FreeImage_SaveU
# and FreeImage_OpenMultiBitmap; avio_open, and the choice of libavformat's muxer
# (avformat_alloc_output_context2, av_guess_format, av_muxer_iterate), which may take one that
# opens its files by name itself: image2 opens each still so, and is what libavformat guesses from
# a still's name where no muxer is named. An object that holds the name of such a muxer (image2,
# the segment muxers, hls, dash, tee, webm_chunk, smoothstreaming) as a string chooses it, however
# it reaches libavformat, and no exception lets it. The program opens by name to read in one
# place, engine/core/open_by_name.cpp, which takes no flag that writes and makes files only under
# names that nothing has yet, and whose one open that may write a file already there,
# OpenLockFileAt, only the copy's lock (app/core/instance_lock.cpp) may import; the Qt windows
# read a file through ui/services/reading_file.cpp, which opens it there and hands it on with no
# name, so that no one can open it again to write. A few objects may import one such function
# each, for what only it can do: replacement_file.cpp renames its new file into place within the
# folder it holds open, single_instance.cpp sets the permissions of its socket in its own runtime
# folder, movie_writer.cpp takes the AVI muxer by its name, which writes through the program's own
# output, and codec_list.cpp asks that muxer which codecs it takes. A new file of a name that
# cannot be there yet (mkstemp, QTemporaryFile) is not judged, nor is a call on a descriptor, a
# FILE* or an open device. A program the process starts (QProcess) writes what it will: that is
# judged where it is started, not here.
#
# Usage: check_named_writes.sh OBJECT_OR_ARCHIVE...  (the program's objects and libraries, never
# those of its tests). Fails naming each object and each write-capable import, instruction or
# muxer.
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: check_named_writes.sh OBJECT_OR_ARCHIVE..." >&2; exit 2; }

# The objects that may import them all, by the name of their source.
allowed='^(temporary_files|open_by_name)\.cpp\.o$'
# The objects that may import one of them each: "object<TAB>what it may import".
exceptions=$'replacement_file.cpp.o\t^(renameat|renameat2)$\nsingle_instance.cpp.o\t^fchmodat$\ninstance_lock.cpp.o\t^OpenLockFileAt\\(\nmovie_writer.cpp.o\t^avformat_alloc_output_context2$\ncodec_list.cpp.o\t^av_guess_format$'
c_functions='open|open64|__open|__open64|__open_2|__open64_2|openat|openat64|__openat_2|__openat64_2|creat|creat64|fopen|fopen64|_IO_fopen|_IO_file_fopen|_IO_file_open|freopen|freopen64|truncate|truncate64|open_by_handle_at|shm_open|rename|renameat|renameat2|link|linkat|symlink|symlinkat|chmod|lchmod|fchmodat|chown|lchown|fchownat|setxattr|lsetxattr|removexattr|lremovexattr|syscall|dlsym|dlvsym|system|popen|_IO_popen|_IO_proc_open|posix_spawn_file_actions_addopen|FreeImage_Save|FreeImage_SaveU|FreeImage_OpenMultiBitmap|avio_open|avio_open2|avformat_alloc_output_context2|av_guess_format|av_muxer_iterate'
# The muxers of libavformat that open their files by name themselves, whatever output the
# program gives them: each still of image2, each segment, playlist and manifest, each output of
# tee.
nofile_muxers='image2|segment|ssegment|stream_segment|hls|dash|tee|webm_chunk|smoothstreaming'
cxx_symbols='std::basic_ofstream<|std::basic_fstream<|std::basic_filebuf<.*>::open\(|std::filesystem::(copy|copy_file|copy_symlink|create_symlink|create_directory_symlink|create_hard_link|resize_file|rename|permissions)\(|^QFile::(QFile\(QString|setFileName\(|open\(QFlags|copy\(|link\(|resize\(|rename\(|setPermissions\(QString)|^QTemporaryFile::rename\(|^QDir::rename\(|^QSaveFile::|^QLockFile::|^QLibrary::resolve\(|^QImageWriter::|^QImage::save\(QString|^QPixmap::save\(QString|^QPicture::save\(QString|^QSettings::(QSettings\(QString const&, QSettings::Format|setPath\()|^QProcess::setStandard(Output|Error)File\(|^QPdfWriter::QPdfWriter\(QString|^QTextDocumentWriter::(QTextDocumentWriter\(QString|setFileName\()|^OpenLockFileAt\('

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
  # A muxer's name as a whole string of the read-only data, in whatever object holds it: each
  # section's bytes, from objdump's hex, split at their NUL bytes.
  mapfile -t rodata < <(objdump -h "$input" 2>/dev/null | awk '$2 ~ /^\.rodata/ { print $2 }' |
    sort -u)
  muxers=""
  if [ "${#rodata[@]}" -gt 0 ]; then
    muxers=$(objdump -s "${rodata[@]/#/--section=}" "$input" 2>/dev/null | LC_ALL=C awk \
      -v input="$input" -v names="^(${nofile_muxers})\$" '
      function flush() {
        if (text ~ names && !((named, text) in told)) {
          printf "%s: writes a file by its name (the %s muxer, which opens its files by name)\n",
            named, text
          told[named, text] = 1
        }
        text = ""
      }
      BEGIN { digits = "0123456789abcdef" }
      /^In archive / { archive = 1; next }
      /:[ \t]+file format / {
        flush()
        object = $1; sub(/:$/, "", object)
        named = archive ? input ":" object : object
        next
      }
      /^Contents of section / { flush(); next }
      /^ [0-9a-f]+ / {
        # The four groups of eight hex digits after the offset; the text beside them is not read.
        hex = substr($0, index(substr($0, 2), " ") + 2, 35)
        gsub(/ /, "", hex)
        for (i = 1; i < length(hex); i += 2) {
          byte = (index(digits, substr(hex, i, 1)) - 1) * 16 + index(digits, substr(hex, i + 1, 1)) - 1
          if (byte == 0) flush()
          # No muxer has a longer name: a longer string only needs to stay one.
          else if (length(text) <= 32) text = text sprintf("%c", byte)
        }
      }
      END { flush() }')
  fi
  found=$(printf '%s\n%s\n%s\n' "$imports" "$instructions" "$muxers" | sed '/^$/d')
  if [ -n "$found" ]; then
    echo "$found"
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  echo "no file is written by its name outside engine/placing/temporary_files.cpp"
fi
exit "$status"
