#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own Wine prefix: the test
# runner's emulator for the cross-built tests.
#   wine-run.sh PROGRAM.exe [ARGS...]
# KOVIT_QT_MINGW_DIR: the Qt for Windows the program was built with.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:?the Wine prefix is given by the build}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The DLLs a program needs are found where they were built, as Windows paths on drive Z:.
winpath() { echo "Z:${1//\//\\}"; }
if [ -n "${KOVIT_QT_MINGW_DIR:-}" ]; then
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  threads=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
  export WINEPATH="$(winpath "$KOVIT_QT_MINGW_DIR/bin");$(winpath "$runtime");$(winpath "$threads")"
  export QT_PLUGIN_PATH="$(winpath "$KOVIT_QT_MINGW_DIR/plugins")"
fi
exec wine "$@"
