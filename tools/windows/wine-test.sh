#!/usr/bin/env bash
# The test runner's emulator for the cross-built tests: a test program under Wine
# (wine-run.sh), Wine's own error messages kept apart from the program's output. When the
# program fails, or ends without a word, they follow its output with Wine's exit status, so
# that a test that Wine ended, or never started, says how.
#   wine-test.sh PROGRAM.exe [ARGS...]
# KOVIT_WINEDEBUG: Wine's channels instead of its errors alone (e.g. -all,+seh,+loaddll).
set -uo pipefail
here=$(dirname "$0")
kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT
# A line of Wine's own: a channel's message ("0024:err:module:..."), or its loader's.
wine_line='^([0-9a-f]{4}:)?(err|fixme|warn|trace):|^wine: |^wineserver: '
# The program's standard error goes on as it comes, Wine's lines into a file.
mkfifo "$kept/stderr"
tee "$kept/messages" <"$kept/stderr" | grep -avE --line-buffered "$wine_line" >&2 &
filter=$!
WINEDEBUG=${KOVIT_WINEDEBUG:--all,err+all} "$here/wine-run.sh" "$@" 2>"$kept/stderr" |
  tee "$kept/out"
status=${PIPESTATUS[0]}
wait "$filter"
if [ "$status" -ne 0 ] || [ ! -s "$kept/out" ]; then
  {
    echo "== Wine for $(basename "$1"): exit status $status," \
      "$(wc -c <"$kept/out") bytes on standard output; its messages:"
    grep -aE "$wine_line" "$kept/messages" || echo "(none)"
  } >&2
fi
exit "$status"
