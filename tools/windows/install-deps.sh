#!/usr/bin/env bash
# Installs what the Windows build needs on a fresh Debian 12: cmake and ninja, the
# mingw-w64 cross compiler, GoogleTest's sources (built for Windows with the tests), the
# host Qt tools the cross build runs (moc, uic, rcc, and lrelease for the programs' own
# translations, which the Qt for Windows does not carry), Qt's Russian translations, Wine to
# run the result, and Xvfb and xdotool to drive its window.
set -euo pipefail
packages=(
  cmake ninja-build zstd
  g++-mingw-w64-x86-64-posix
  googletest
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-l10n-tools
  wine wine64 fonts-wine
  xvfb xauth x11-utils xdotool
  mandoc  # the bundle's manuals as HTML from the man pages, Cyrillic kept
  libz-mingw-w64-dev  # zlib for the store's archive files
)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
