#!/usr/bin/env bash
# Installs the built program into a scratch prefix and checks that a desktop finds it there: the
# program, its help pages and samples, the desktop entry (valid), the layout file type and the
# icon; with the prefix in XDG_DATA_DIRS the .tvl type opens with the program. Then builds the
# Debian package and, as root, installs and removes it with dpkg.
# Usage: install_test.sh BUILD_FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

# The prefix is where the desktop looks, as for a user who installs under their own folder.
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$scratch/home-data"
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/tavrolin share/applications/tavrolin.desktop share/mime/packages/tavrolin.xml \
         share/icons/hicolor/scalable/apps/tavrolin.svg share/tavrolin/html/help.html \
         share/tavrolin/html/tutorial.html share/tavrolin/Samples/astronaut-to-cat.tvl; do
  test -s "$prefix/$f" || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/tavrolin.desktop"

# The desktop's own databases for the scratch prefix, as the install script refreshed them.
test -s "$prefix/share/mime/mime.cache" || { echo "the MIME database was not refreshed"; exit 1; }
cp "$prefix/share/tavrolin/Samples/astronaut-to-cat.tvl" "$scratch/layout.tvl"
type="$(xdg-mime query filetype "$scratch/layout.tvl")"
[ "$type" = "application/x-tavrolin-layout" ] || { echo "a .tvl file reads as '$type'"; exit 1; }
default="$(xdg-mime query default application/x-tavrolin-layout)"
[ "$default" = "tavrolin.desktop" ] || { echo "a .tvl file opens with '$default'"; exit 1; }

# The installed program finds its data beside it, not in the build folder.
[ -d "$prefix/bin/data" ] && { echo "data installed beside the program"; exit 1; }

# The installed program starts and shows its window: the X server lists it by its title. The
# program reads no test switches, so it is ended from outside.
mkdir -p "$scratch/run" "$scratch/tmp" "$scratch/config/Tavrolin Software"; chmod 700 "$scratch/run"
printf '[General]\ndontaskforemail=1\nonstartup=0\n' \
  >"$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf"
cat >"$scratch/shows-window.sh" <<'INNER'
"$1" >"$2" 2>&1 &
program=$!
for _ in $(seq 300); do
  if xwininfo -root -tree | grep -q '"Tavrolin Photo Morpher"'; then
    kill "$program"; wait "$program" 2>/dev/null; exit 0
  fi
  kill -0 "$program" 2>/dev/null || exit 1
  sleep 0.2
done
kill "$program"; exit 1
INNER
env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp" \
  timeout 60 bash "$(dirname "$0")/on_own_x_server.sh" 1024x768x24 bash "$scratch/shows-window.sh" \
  "$prefix/bin/tavrolin" "$scratch/start.log" \
  || { echo "the installed program showed no window: $(cat "$scratch/start.log")"; exit 1; }

# The package: installs its files system-wide and removes them all again. Its dependencies are
# read from the package database, which must not change meanwhile: one such test at a time.
exec 8>/tmp/tavrolin-dpkg-test.lock
flock 8
(cd "$build" && cpack -G DEB -B "$scratch/package" -D CPACK_DEBIAN_PACKAGE_DEBUG=ON \
  >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb="$(ls "$scratch"/package/tavrolin_*.deb)"
# Read whole before it is searched: piped into `grep -q`, which stops at the match, the rest of
# the listing met a closed pipe, and under pipefail that failed the test now and then with Qt's
# dependencies right there in the package.
info="$(dpkg-deb --info "$deb")"
grep -q "Depends: .*libqt6widgets6" <<<"$info" || {
  echo "no Qt dependency"; grep "Depends:" <<<"$info"
  grep -A40 "dpkg-shlibdeps" "$scratch/cpack.log"; exit 1; }
contents="$(dpkg-deb --contents "$deb")"
for f in ./usr/bin/tavrolin ./usr/share/applications/tavrolin.desktop \
         ./usr/share/tavrolin/Samples/astronaut-to-cat.tvl; do
  grep -q " $f$" <<<"$contents" || { echo "not in the package: $f"; exit 1; }
done
if [ "$(id -u)" -ne 0 ] || dpkg-query -W tavrolin >/dev/null 2>&1; then
  echo "package built; not installed (needs root and no tavrolin package installed already)"
  exit 0
fi
trap 'dpkg -r tavrolin >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
dpkg -i "$deb" >/dev/null
test -x /usr/bin/tavrolin
test -s /usr/share/tavrolin/html/help.html
[ "$(env -u XDG_DATA_DIRS xdg-mime query default application/x-tavrolin-layout)" = \
  "tavrolin.desktop" ] || { echo "the installed package does not open .tvl files"; exit 1; }
dpkg -r tavrolin >/dev/null
if [ -e /usr/bin/tavrolin ] || [ -e /usr/share/tavrolin ]; then
  echo "files left after dpkg -r"; exit 1
fi
echo "installed, packaged, installed and removed cleanly"
