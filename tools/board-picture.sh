#!/usr/bin/env bash
# The README's picture of the line board: four stations' runs played on the jig simulator into
# one store (station-4's jig with a broken wire to input 5, held at its third FAIL alike), the
# board started on it as the README starts it, and its page photographed by headless chromium
# at 1920×1080. Needs the build and chromium (tools/install-deps.sh installs it).
#   tools/board-picture.sh [BUILD_DIR] [PICTURE]      (default: build, docs/line-board.png)
set -euo pipefail
build=${1:-build}
picture=${2:-docs/line-board.png}
program="$build/apps/production-test/kovit-production-test"
work=$(mktemp -d)
simulator=""
board=""
cleanup() {
  if [ -n "$simulator" ]; then kill "$simulator" 2>/dev/null || true; fi
  if [ -n "$board" ]; then kill "$board" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_jig() {
  if [ -n "$simulator" ]; then
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
  fi
  "$build/tools/simulator/kovit-simulator" --headless --jig "$@" >"$work/jig.log" 2>&1 &
  simulator=$!
  for _ in $(seq 100); do
    grep -q '^relay module:' "$work/jig.log" 2>/dev/null && break
    sleep 0.1
  done
  alarm=$(awk '/^alarm module:/ {print $3}' "$work/jig.log")
  relay=$(awk '/^relay module:/ {print $3}' "$work/jig.log")
}

run() {  # STATION JIG SERIAL
  "$program" --alarm-port "$alarm" --relay-port "$relay" --alarm-serial "KV1-$3" \
    --relay-serial "KR1-$3" --station "$1" --jig "$2" --operator "A. Petrova" --patterns quick \
    --out "$work/records" --store "$work/line.sqlite" >/dev/null 2>&1 || true
}

start_jig
for n in $(seq 1 6); do
  for s in 1 2 3; do run "station-$s" "J-$s" "$s$(printf %03d "$n")"; done
done
start_jig --stuck 3:1
run station-2 J-2 2901
start_jig --stuck 5:0
for n in 1 2 3; do run station-4 J-4 "4$(printf %03d "$n")"; done

"$build/apps/line-board/kovit-line-board" --store "$work/line.sqlite" --listen 127.0.0.1:0 \
  --language en >"$work/board.out" 2>&1 &
board=$!
for _ in $(seq 100); do
  grep -q 'serving' "$work/board.out" 2>/dev/null && break
  sleep 0.1
done
url=$(grep -o 'http://[^ ]*' "$work/board.out")
chromium --headless --no-sandbox --disable-gpu --no-proxy-server --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size=1920,1080 --screenshot="$work/board.png" \
  "$url" >/dev/null 2>&1
cp "$work/board.png" "$picture"
echo "$picture"
