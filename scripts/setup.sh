#!/usr/bin/env bash
# Installs what building, testing and packaging Velmora needs on Debian 12, when it is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libpcre2-dev libgtest-dev libgmock-dev
  libbenchmark-dev qt6-base-dev libgl-dev fonts-liberation fontconfig clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils appstream groff-base
  xvfb xauth dbus dbus-daemon at-spi2-core libglib2.0-bin python3-gi python3-xlib gir1.2-atspi-2.0)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
