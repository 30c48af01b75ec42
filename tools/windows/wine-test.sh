#!/usr/bin/env bash
# The test runner's emulator for the cross-built tests: a test program under Wine
# (wine-run.sh), Wine's own error messages kept apart from the program's output. When the
# program fails, or ends without a word, they follow its output with Wine's exit status, so
# that a test that Wine ended, or never started, says how.
#   wine-test.sh PROGRAM.exe [ARGS...]
# KOVIT_WINEDEBUG: Wine's channels instead of its errors alone (e.g. -all,+seh,+loaddll).
# KOVIT_WINE_RESTARTS: a file that gets a line for each program Wine could not start (below).
set -uo pipefail
here=$(dirname "$0")
kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT
# A line of Wine's own: a channel's message ("0024:err:module:..."), or its loader's.
wine_line='^([0-9a-f]{4}:)?(err|fixme|warn|trace):|^wine: |^wineserver: '
# Wine setting up a process that then never ran: the shared user data page could not be
# mapped where Windows keeps it. Seen once in ten runs of the stage on two cores, in 0.02 s,
# no byte of the program's written; nothing of the program has run, so it is started again.
unstarted='wine: failed to map the shared user data'

# Runs the program once; the program's standard error goes on as it comes, Wine's lines
# into a file.
run() {
  rm -f "$kept/stderr"
  mkfifo "$kept/stderr"
  tee "$kept/messages" <"$kept/stderr" | grep -avE --line-buffered "$wine_line" >&2 &
  local filter=$!
  WINEDEBUG=${KOVIT_WINEDEBUG:--all,err+all} "$here/wine-run.sh" "$@" 2>"$kept/stderr" |
    tee "$kept/out"
  status=${PIPESTATUS[0]}
  wait "$filter"
}

say_what_wine_did() {
  {
    echo "== Wine for $(basename "$1"): exit status $status," \
      "$(wc -c <"$kept/out") bytes on standard output; its messages:"
    grep -aE "$wine_line" "$kept/messages" || echo "(none)"
  } >&2
}

run "$@"
if [ ! -s "$kept/out" ] && grep -aq "$unstarted" "$kept/messages"; then
  say_what_wine_did "$1"
  echo "== Wine never started $(basename "$1"): starting it again" >&2
  if [ -n "${KOVIT_WINE_RESTARTS:-}" ]; then
    echo "$(basename "$1"): $(grep -am 1 "$unstarted" "$kept/messages")" >>"$KOVIT_WINE_RESTARTS"
  fi
  run "$@"
fi
if [ "$status" -ne 0 ] || [ ! -s "$kept/out" ]; then
  say_what_wine_did "$1"
fi
exit "$status"
