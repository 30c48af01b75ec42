#!/usr/bin/env bash
# A long run of the bundled tester under Wine on Xvfb, polling at 10 ms with input 1 changing
# on every poll, printing its resident memory, its polls and its CPU time every 30 s: what a
# shift at a Windows bench does to it. After tools/windows/build.sh and bundle.sh, with the
# Linux build's simulator:
#   tools/windows/soak.sh SECONDS [BUILD_DIR] [LINUX_BUILD_DIR]
# Runs as root in a mount namespace of its own (the machine's serial ports are /dev/null in
# it, as in tools/windows/test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
build=$(realpath -m "${2:-$root/build-win}")
linux_build=$(realpath -m "${3:-$root/build}")
if [ -z "${KOVIT_IN_NAMESPACE:-}" ]; then
  exec env KOVIT_IN_NAMESPACE=1 unshare --mount --propagation private "$0" "$seconds" "$build" "$linux_build"
fi
for tty in /dev/ttyS*; do [ -e "$tty" ] && mount --bind /dev/null "$tty"; done
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d); pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
QT_QPA_PLATFORM=offscreen "$linux_build/tools/simulator/kovit-simulator" --headless --flip 0x01 > "$work/t.log" 2>&1 & pids+=($!)
for _ in $(seq 100); do grep -q "^relay module:" "$work/t.log" && break; sleep 0.1; done
alarm=$(sed -n 's/^alarm module: //p' "$work/t.log"); relay=$(sed -n 's/^relay module: //p' "$work/t.log")
export DISPLAY=:93
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
wineserver -p </dev/null >/dev/null 2>&1; wine wineboot </dev/null >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$alarm" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$relay" /f >/dev/null 2>&1
wineserver -k; wineserver -p </dev/null >/dev/null 2>&1; wine wineboot </dev/null >/dev/null 2>&1
"$root/tools/windows/wine-run.sh" "$build/bundle/kovit-tester/kovit-tester.exe" </dev/null >"$work/tester.log" 2>&1 & pids+=($!)
for _ in $(seq 300); do window=$(xdotool search --name "KOVIT1 \+ KOVIT2" 2>/dev/null | head -n 1) && [ -n "$window" ] && break; sleep 0.1; done
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"; sleep 1
choose() { xdotool key alt+Down; sleep 1; xdotool type --delay 50 "$1"; xdotool key Return; }
choose COM5; sleep 1
xdotool key --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab Tab
choose COM6; sleep 1
# The interval box and Старт, where the window's geometry table puts them.
read -r gx gy _ _ < <("$linux_build/tools/window-picture" --place GroupBox3)
read -r ix iy iw ih < <("$linux_build/tools/window-picture" --place seInterval)
xdotool mousemove --window "$window" $((gx + ix + iw / 3)) $((gy + iy + ih / 2)) click --repeat 3 1
sleep 0.5
xdotool key ctrl+a; xdotool type "10"; xdotool key Tab; sleep 0.5
read -r x y width height < <("$linux_build/tools/window-picture" --place bStart)
xdotool mousemove --window "$window" $((x + width / 2)) $((y + height / 2)) click 1
pid=$(pgrep -f 'kovit-tester.exe' | head -n 1)
start=$(date +%s); p0=$(grep -c "alarm <- AA" "$work/t.log" || true)
echo "pid $pid"
while [ $(( $(date +%s) - start )) -le "$seconds" ]; do
  polls=$(( $(grep -c "alarm <- AA" "$work/t.log" || true) - p0 ))
  echo "$(( $(date +%s) - start )) s  rss $(awk '/VmRSS/{print $2}' /proc/$pid/status) kB  polls $polls  cpu $(ps -o time= -p $pid)"
  sleep 30
done
