#!/usr/bin/env bash
# Installs what the Windows build needs on Debian 12, beside tools/install-deps.sh: the
# mingw-w64 cross compiler, Wine to run the result, and Xvfb and xdotool to drive its window.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix zstd
  wine wine64 fonts-wine
  xvfb xauth x11-utils xdotool
)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
