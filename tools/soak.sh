#!/usr/bin/env bash
# Keeps the tester's window polling at 10 ms, input 1 changing on every poll, for MINUTES,
# and prints its resident memory every ten seconds: a leak shows as a rise that does not
# level off. The window is the benchmark's (the tester's own, started as an operator starts
# it), drawn on an Xvfb of its own; the modules are the simulator on pseudo-terminals.
#   tools/soak.sh MINUTES [BUILD_DIR]
set -euo pipefail
minutes=${1:?usage: tools/soak.sh MINUTES [BUILD_DIR]}
build=${2:-build}
for program in "$build/bench/kovit-bench" "$build/tools/simulator/kovit-simulator"; do
  [ -x "$program" ] || { echo "soak: no $program; build first (README)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "soak: no Xvfb (tools/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
wait_for() {  # FILE LINES: until FILE has LINES lines, for at most 30 s
  for _ in $(seq 300); do
    [ "$(wc -l <"$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "soak: nothing came in $1" >&2
  exit 1
}

Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
# The simulator prints its two lines' paths, then the traffic, which is not kept.
"$build/tools/simulator/kovit-simulator" --headless --flip 0x01 > >(
  { read -r _ _ alarm && read -r _ _ relay && printf '%s\n%s\n' "$alarm" "$relay" &&
    cat >/dev/null; } >"$work/lines"
) &
pids+=($!)  # the simulator itself, which would otherwise outlive a quiet pipe
wait_for "$work/display" 1
wait_for "$work/lines" 2
alarm=$(sed -n 1p "$work/lines")
relay=$(sed -n 2p "$work/lines")

# The window ends when its input ends: a pipe held open by this script.
mkfifo "$work/commands"
exec 5<>"$work/commands"
DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
  "$build/bench/kovit-bench" --tester-window "$alarm" "$relay" 10 <&5 >"$work/window" &
window=$!
pids+=("$window")
wait_for "$work/window" 1

printf '%8s %12s %12s\n' second 'rss KiB' 'peak KiB'
started=$SECONDS
while [ $((SECONDS - started)) -lt $((minutes * 60)) ]; do
  sleep 10
  kill -0 "$window" 2>/dev/null || { echo "soak: the window ended" >&2; exit 1; }
  printf '%8d %12s %12s\n' $((SECONDS - started)) \
    "$(awk '/^VmRSS/ { print $2 }' "/proc/$window/status")" \
    "$(awk '/^VmHWM/ { print $2 }' "/proc/$window/status")"
done
