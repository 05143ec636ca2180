#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config clang clang-format libfreeimage-dev libjpeg-dev qt6-base-dev
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libcurl4-openssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev ffmpeg zlib1g-dev libpng-dev locales chromium
          qt6-svg-dev qtkeychain-qt6-dev libxcb1-dev xvfb xauth desktop-file-utils xdg-utils shared-mime-info
          libfile-mimeinfo-perl dbus-daemon x11-utils openbox xdotool libclang-rt-dev lld bindfs acl
          dosfstools exfatprogs exfat-fuse fusefat attr unicode-data "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" </dev/null
fi
