#!/usr/bin/env bash
# Proves the Windows build under Wine, after tools/windows/build.sh:
#  1. the Windows tests, with two COM ports mapped to pseudo-terminals on which the
#     module simulator (the Linux build's) plays both modules;
#  2. the tester itself on Xvfb: both ports chosen by keyboard, Старт clicked, and the
#     simulator must then see ten 0xAA polls on the alarm line and ten state bytes on the
#     relay line: five seconds of polling at the default interval.
# Runs as root in a mount namespace of its own in which the machine's serial ports
# (/dev/ttyS*) are /dev/null, since Wine maps COM1 to /dev/ttyS0, the console here.
#   tools/windows/test.sh [BUILD_DIR] [LINUX_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-win}")
linux_build=$(realpath -m "${2:-$root/build}")

if [ -z "${KOVIT_IN_NAMESPACE:-}" ]; then
  exec env KOVIT_IN_NAMESPACE=1 unshare --mount --propagation private "$0" "$build" "$linux_build"
fi
for tty in /dev/ttyS*; do
  [ -e "$tty" ] && mount --bind /dev/null "$tty"
done

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export KOVIT_QT_MINGW_DIR="$build/qt6.4.2-mingw64"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Wine's services start with the first program and keep its output open; started here,
# detached, they leave the tests' output alone.
start_wine() {
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

inputs=0x5A
QT_QPA_PLATFORM=offscreen "$linux_build/tools/simulator/kovit-simulator" --headless \
  --inputs "$inputs" >"$work/traffic.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q "^relay module:" "$work/traffic.log" && break
  sleep 0.1
done
alarm_pty=$(sed -n 's/^alarm module: //p' "$work/traffic.log")
relay_pty=$(sed -n 's/^relay module: //p' "$work/traffic.log")
[ -n "$alarm_pty" ] && [ -n "$relay_pty" ] || { cat "$work/traffic.log"; exit 1; }

# The window tests run on Wine's Windows platform, which needs a display.
export DISPLAY=:87
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
start_wine
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$alarm_pty" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$relay_pty" /f >/dev/null 2>&1
wineserver -k
start_wine

# One at a time: several tests share the mapped ports, and Wine does not keep them apart.
echo "== Windows tests under Wine"
KOVIT_TEST_ALARM_PORT=COM5 KOVIT_TEST_RELAY_PORT=COM6 KOVIT_TEST_ALARM_INPUTS=$inputs \
  ctest --test-dir "$build" --output-on-failure

echo "== kovit-tester.exe from the Windows bundle, under Wine on Xvfb"
# The bundle must run on its own: no path to the build's DLLs.
"$root/tools/windows/bundle.sh" "$build" >/dev/null
env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" "$build/bundle/kovit-tester/kovit-tester.exe" \
  </dev/null >"$work/tester.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name "KOVIT1 \+ KOVIT2" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the tester's window never showed"; cat "$work/tester.log"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1
shot() { [ -n "${KOVIT_SHOTS:-}" ] && "$KOVIT_SHOTS" "$work/../kovit-shot-$1.png" || true; }
shot 1
# The alarm list has the focus first. Open it, type the port's name to move to it in the
# open list, and press Enter: only that item is chosen (typing into the closed list would
# choose every item the name passes on its way, COM1 first).
choose() {
  xdotool key alt+Down
  sleep 1
  xdotool type --delay 50 "$1"
  xdotool key Return
}
choose COM5
sleep 1
shot 2
# Past the eight assignment lists to the relay list.
xdotool key --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab Tab
choose COM6
sleep 1
shot 3
polls_before=$(grep -c "alarm <- AA" "$work/traffic.log" || true)
relay_before=$(grep -c "relay <-" "$work/traffic.log" || true)
# Старт sits at 204,336 in the window, 75 x 25.
xdotool mousemove --window "$window" 241 348 click 1
for _ in $(seq 300); do
  polls=$(($(grep -c "alarm <- AA" "$work/traffic.log" || true) - polls_before))
  relay=$(($(grep -c "relay <-" "$work/traffic.log" || true) - relay_before))
  [ "$polls" -ge 10 ] && [ "$relay" -ge 10 ] && break
  sleep 0.1
done
echo "after Старт: alarm line $polls polls (0xAA), relay line $relay state bytes"
[ "$polls" -ge 10 ] && [ "$relay" -ge 10 ] || {
  shot 4
  echo "the tester did not poll through Wine"; tail -n 20 "$work/traffic.log"; exit 1
}
grep "relay <-" "$work/traffic.log" | tail -n 2
echo "1 passed, 0 failed"
