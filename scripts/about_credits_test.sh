#!/usr/bin/env bash
# The About box names every library the program links: each library the program needs directly
# (its ELF NEEDED entries, the C and C++ runtimes aside) has a credit line in the language file.
# A library added to the build without its credit fails here.
# Usage: about_credits_test.sh PROGRAM LANGUAGE_FILE
set -euo pipefail
program="$1"
language="$2"
credits="$(grep -E '^DLGABOUT_LIBRARY_[A-Z]+=' "$language" || true)"
missing=0
while read -r library; do
  case "$library" in
    libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.* | ld-linux*) continue ;;
    libQt6*) name="Qt" ;;
    libavformat.so.* | libavcodec.so.* | libavutil.so.* | libswscale.so.*) name="FFmpeg" ;;
    libcurl.so.*) name="libcurl" ;;
    libqt6keychain.so.*) name="QtKeychain" ;;
    libfreeimage.so.*) name="FreeImage" ;;
    libjpeg.so.*) name="libjpeg-turbo" ;;
    libpng16.so.*) name="libpng" ;;
    libz.so.*) name="zlib" ;;
    libxcb.so.*) name="libxcb" ;;
    *) echo "no credit is known for $library"; missing=1; continue ;;
  esac
  if ! grep -qE "^DLGABOUT_LIBRARY_[A-Z]+=$name( |,)" <<<"$credits"; then
    echo "the About box does not name $name ($library)"
    missing=1
  fi
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ "$missing" = 0 ]
echo "the About box names every library $program links"
