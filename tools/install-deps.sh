#!/usr/bin/env bash
# Installs everything kovit-tester needs to build, run and test on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n  # Qt's own texts (a box's OK, menus) in Russian
  qt6-l10n-tools  # lrelease: the station's and the page's Russian texts, compiled at build time
  libqt6sql6-sqlite libqt6sql6-psql  # the results store's drivers
  qt6-httpserver-dev  # the line's board serves its pages with Qt HTTP Server
  qt6-websockets-dev  # which Qt HTTP Server's CMake package needs beside it
  nginx-light  # TLS and a password in front of the line board, as the README sets them, tested
  libpq-dev  # the socket under a server connection, for the bound on a stalled network
  zlib1g-dev  # the store's archive files, gzip-compressed
  postgresql  # the line's central store: the tests start a cluster of their own
  poppler-utils  # pdftotext: the printed page's test reads it back
  man-db  # man and groff: the manual pages' test renders them as lintian does
  chromium  # the reports' HTML pages opened headless by their test, at a desktop's and a phone's width
  libgtest-dev
  fonts-liberation2 fonts-dejavu-core clang-format
  xvfb  # the X server the benchmark draws the window on, and the station's keyboard test
  xdotool  # types a scan into the real station on Xvfb, as a scanner does
  valgrind  # callgrind: the benchmark counts a tick's instructions (and its headers)
)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
