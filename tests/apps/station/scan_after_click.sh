#!/usr/bin/env bash
# scan_after_click.sh STATION SIMULATOR
# The station as a line's keyboard works it: the real program under Xvfb on the jig simulator,
# a pair scanned as a scanner types (xdotool, the number and Return), then a click in the list
# of the latest runs, then the next pair scanned: it must reach the serial entry and run, and
# open no page. Pages are opened through a stand-in for xdg-open that notes each one. Exit
# status 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
station=$1
simulator=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool here (tools/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for WHAT COMMAND...: until COMMAND succeeds, at most 30 s.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  echo "never: $what"
  tail -n 20 "$work/station.log" "$work/jig.log" 2>/dev/null || true
  exit 1
}

# A display of its own: Xvfb names the first free one.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for "a display" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

QT_QPA_PLATFORM=offscreen "$simulator" --headless --jig >"$work/jig.log" 2>&1 &
pids+=($!)
wait_for "the simulator's lines" grep -q "^relay module:" "$work/jig.log"
alarm=$(sed -n 's/^alarm module: //p' "$work/jig.log")
relay=$(sed -n 's/^relay module: //p' "$work/jig.log")

# The station's set-up where QSettings keeps it, and a stand-in for the system's page opener.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/kovit" "$work/bin"
cat >"$XDG_CONFIG_HOME/kovit/kovit-station.conf" <<SETUP
[ports]
alarm=$alarm
relay=$relay
[station]
name=xvfb
jig=J1
operator=Operator
[records]
folder=$work/records
store=$work/store/results.sqlite
[test]
patterns=quick
settle_limit_ms=200
step_limit_ms=600
SETUP
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

"$station" >"$work/station.log" 2>&1 &
pids+=($!)
window=""
find_window() { window=$(xdotool search --onlyvisible --name "test station|станция" | head -n 1); }
wait_for "the station's window" find_window
xdotool windowfocus --sync "$window" 2>/dev/null || true

scan() {
  xdotool type --delay 20 "$1"
  xdotool key Return
}
recorded() { compgen -G "$work/records/$1_*.json" >/dev/null; }

scan KV1-0001
scan KV2-0001
wait_for "the first pair's record" recorded KV1-0001_KV2-0001

# A click in the latest runs: the right of the window, below its middle.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 82 / 100)) $((HEIGHT * 62 / 100)) click 1

scan KV1-0002
scan KV2-0002
wait_for "the second pair's record, scanned after the click" recorded KV1-0002_KV2-0002
if [ -s "$work/opened" ]; then
  echo "the scan after the click opened a page: $(cat "$work/opened")"
  exit 1
fi
echo "the scan after a click in the latest runs reached the serial entry and ran"
