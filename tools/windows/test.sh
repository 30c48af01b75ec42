#!/usr/bin/env bash
# Proves the Windows build under Wine, after tools/windows/build.sh:
#  1. the Windows tests, a Wine process per test program, with two COM ports mapped to
#     pseudo-terminals on which the module simulator (the Linux build's) plays both modules;
#  2. the tester itself on Xvfb: both ports chosen by keyboard, Старт clicked, and the
#     simulator must then see ten 0xAA polls on the alarm line and ten state bytes on the
#     relay line: five seconds of polling at the default interval;
#  3. the production test from the bundle against two jig simulators, a good pair (PASS)
#     and one with input 3 stuck at 0 (FAIL naming channel 3), each with its records, which
#     it then imports into PostgreSQL (the server KOVIT_TEST_POSTGRES names, or one of the
#     stage's own) and forwards a run to over TLS;
#  4. the station from the bundle on Xvfb: two serial numbers typed as a scanner types
#     them, and a passing run recorded in its folder and its SQLite store;
#  5. what Windows sends mid-run, as far as Wine delivers it: a console event to the
#     production test (Ctrl-Break; Wine delivers only Ctrl-C, which takes the same handler),
#     and the end of the session (WM_QUERYENDSESSION, WM_ENDSESSION) to the station; each
#     run ABORTED with its record, its relays off. Ctrl-Break, closing the console window,
#     and log-off or shut-down of a console program only real Windows sends.
# Runs as root in a mount namespace of its own in which the machine's serial ports
# (/dev/ttyS*) are /dev/null, since Wine maps COM1 to /dev/ttyS0, the console here.
#   tools/windows/test.sh [BUILD_DIR] [LINUX_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-win}")
linux_build=$(realpath -m "${2:-$root/build}")

# What the proof needs, said at once with how to make it.
missing() {
  echo "tools/windows/test.sh: $1" >&2
  echo "  make it with: $2" >&2
  exit 2
}
[ -x "$linux_build/tools/simulator/kovit-simulator" ] && [ -x "$linux_build/testkit/suite-postgres" ] ||
  missing "no Linux build of the module simulator and the tests' server in $linux_build" \
    "tools/install-deps.sh && cmake -S . -B build -G Ninja && cmake --build build"
[ -f "$build/CTestTestfile.cmake" ] && [ -f "$build/ui/kovit-tester.exe" ] ||
  missing "no Windows build in $build" "tools/windows/install-deps.sh && tools/windows/build.sh $build"
command -v wine >/dev/null && command -v xdotool >/dev/null && command -v Xvfb >/dev/null ||
  missing "Wine, xdotool or Xvfb is not installed" "tools/windows/install-deps.sh"
[ "$(id -u)" -eq 0 ] || missing "it must run as root (a mount namespace of its own)" "sudo $0 $*"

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
  "$linux_build/testkit/suite-postgres" stop "$work/postgres.env" || true
  rm -rf "$work"
}
trap cleanup EXIT

# Wine's services start with the first program and keep its output open; started here,
# detached, they leave the tests' output alone.
start_wine() {
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

# simulate LOG ARGS...: a simulator in the background, writing its traffic to LOG; waits
# until it has named its two lines.
simulate() {
  local log=$1
  shift
  QT_QPA_PLATFORM=offscreen "$linux_build/tools/simulator/kovit-simulator" --headless "$@" \
    >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q "^relay module:" "$log" && return 0
    sleep 0.1
  done
  cat "$log"
  exit 1
}
line() { sed -n "s/^$1 module: //p" "$2"; }

inputs=0x5A
simulate "$work/traffic.log" --inputs "$inputs"
simulate "$work/good-jig.log" --jig
simulate "$work/faulty-jig.log" --jig --stuck 3:0
# Replies held 30 ms, as a slow adapter holds them: a run long enough to be ended mid-way.
simulate "$work/station-jig.log" --jig --reply-delay 30
simulate "$work/slow-jig.log" --jig --reply-delay 30

# The window tests run on Wine's Windows platform, which needs a display.
export DISPLAY=:87
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
start_wine
map_port() { wine reg add 'HKLM\Software\Wine\Ports' /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1; }
map_port COM5 "$(line alarm "$work/traffic.log")"
map_port COM6 "$(line relay "$work/traffic.log")"
map_port COM7 "$(line alarm "$work/good-jig.log")"
map_port COM8 "$(line relay "$work/good-jig.log")"
map_port COM9 "$(line alarm "$work/faulty-jig.log")"
map_port COM10 "$(line relay "$work/faulty-jig.log")"
map_port COM11 "$(line alarm "$work/station-jig.log")"
map_port COM12 "$(line relay "$work/station-jig.log")"
map_port COM13 "$(line alarm "$work/slow-jig.log")"
map_port COM14 "$(line relay "$work/slow-jig.log")"
# The station's set-up, where QSettings keeps it on Windows.
station_key='HKCU\Software\kovit\kovit-station'
set_station() { wine reg add "$station_key\\$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1; }
set_station ports alarm COM11
set_station ports relay COM12
set_station station name wine
set_station records folder "Z:$work/station-records"
set_station records store "Z:$work/station-store/results.sqlite"
wineserver -k
start_wine

# One at a time: several tests share the mapped ports, and Wine does not keep them apart.
# Each test program is one Wine process (tools/windows/wine-test.sh, which says what Wine did
# when a program fails or ends without a word); each writes its cases' results, counted here.
echo "== Windows tests under Wine, a Wine process per test program"
results="$work/results"
mkdir -p "$results"
tests_start=$(date +%s%N)
GTEST_OUTPUT="xml:Z:${results//\//\\}\\" KOVIT_TEST_ALARM_PORT=COM5 KOVIT_TEST_RELAY_PORT=COM6 \
  KOVIT_TEST_ALARM_INPUTS=$inputs KOVIT_WINE_RESTARTS="$work/wine-restarts" \
  ctest --test-dir "$build" --output-on-failure
if [ -s "$work/wine-restarts" ]; then
  echo "Wine could not start these test programs at first; each was started again:"
  sed 's/^/  /' "$work/wine-restarts"
fi
cat "$results"/*.xml | awk -v programs="$(ls "$results"/*.xml | wc -l)" \
  -v ms=$((($(date +%s%N) - tests_start) / 1000000)) '
  /^<testsuites tests="/ { split($0, field, "\""); cases += field[2] }
  /<skipped/ { skipped++ }
  END { printf "%d cases in %d programs passed (%d skipped), in %.1f s\n", cases, programs,
        skipped, ms / 1000 }'


# start_bundled PROGRAM TITLE: starts PROGRAM.exe from the bundle (which must run on its
# own: no path to the build's DLLs), waits for its window titled TITLE (a pattern), brings
# it to the front and sets `window` to it.
start_bundled() {
  env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
    "$build/bundle/kovit-tester/$1.exe" </dev/null >"$work/$1.log" 2>&1 &
  pids+=($!)
  window=""
  for _ in $(seq 300); do
    # Only a window on the screen: one found before it is mapped cannot take the focus.
    window=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1) &&
      [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the window of $1 never showed"; cat "$work/$1.log"; exit 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}

echo "== kovit-tester.exe from the Windows bundle, under Wine on Xvfb"
"$root/tools/windows/bundle.sh" "$build" >/dev/null
start_bundled kovit-tester "KOVIT1 \+ KOVIT2"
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
relay_zeros=$(grep -c "relay <- 00" "$work/traffic.log" || true)
choose COM6
# Choosing the relay port sends it all-off: the port is open once that byte arrives.
for _ in $(seq 100); do
  [ "$(grep -c "relay <- 00" "$work/traffic.log" || true)" -gt "$relay_zeros" ] && break
  sleep 0.1
done
shot 3
polls_before=$(grep -c "alarm <- AA" "$work/traffic.log" || true)
relay_before=$(grep -c "relay <-" "$work/traffic.log" || true)
# Where Старт sits comes from the window's own geometry table.
read -r x y width height < <("$linux_build/tools/window-picture" --place bStart)
xdotool mousemove --window "$window" $((x + width / 2)) $((y + height / 2)) click 1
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

echo "== kovit-production-test.exe from the Windows bundle, under Wine, on the jig simulator"
# prove_pair ALARM RELAY SERIAL EXPECTED_STATUS EXPECTED_LINE
prove_pair() {
  local status=0
  mkdir -p "$work/records"
  env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
    "$build/bundle/kovit-tester/kovit-production-test.exe" --alarm-port "$1" --relay-port "$2" \
    --alarm-serial "A$3" --relay-serial "R$3" --station wine --out "Z:$work/records" \
    </dev/null >"$work/production.out" 2>"$work/production.err" || status=$?
  tr -d '\r' <"$work/production.out" >"$work/production.txt"
  cat "$work/production.txt"
  [ "$status" -eq "$4" ] && grep -qx "$5" "$work/production.txt" &&
    ls "$work/records/A$3_R$3_"*.json "$work/records/A$3_R$3_"*.xml >/dev/null || {
    echo "expected exit $4 and '$5', got exit $status"
    tail -n 5 "$work/production.err"
    exit 1
  }
}
prove_pair COM7 COM8 1 0 PASS
prove_pair COM9 COM10 2 1 "channel 3 stuck at 0"

echo "== kovit-production-test.exe --page: the passing pair's page made again, in Russian"
# Windows' own fonts, through the one platform the bundle carries; read back as text, so that
# a page without its words fails as surely as no page.
# Wine takes its Windows locale from the Unix one.
localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 2>/dev/null || true
mkdir -p "$work/pages"
record=$(ls "$work/records/A1_R1_"*.json | head -n 1)
status=0
# A bound on it: a Qt that cannot start ends in Wine's crash dialog, which waits for a click.
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 timeout 120 env -u KOVIT_QT_MINGW_DIR \
  "$root/tools/windows/wine-run.sh" "$build/bundle/kovit-tester/kovit-production-test.exe" \
  --page "Z:${record//\//\\}" --out "Z:$work/pages" \
  </dev/null >"$work/page.out" 2>"$work/page.err" || status=$?
tr -d '\r' <"$work/page.out"
page=$(ls "$work/pages/"*.pdf 2>/dev/null | head -n 1 || true)
words=$([ -n "$page" ] && pdftotext -layout "$page" - || true)
[ "$status" -eq 0 ] && grep -q "PASS — годен" <<<"$words" || {
  echo "no page with its words from the Windows program (exit $status)"
  tr -d '\r' <"$work/page.err" | tail -n 5
  exit 1
}

passed=8
# The server KOVIT_TEST_POSTGRES names, or one of the stage's own, as the suite starts one.
if [ -z "${KOVIT_TEST_POSTGRES:-}" ]; then
  "$linux_build/testkit/suite-postgres" start "$work/postgres.env" >/dev/null
  . "$work/postgres.env"
fi
echo "== kovit-production-test.exe from the Windows bundle: its records into the real PostgreSQL"
# Through the bundle's own libpq and Qt's driver; the password from the password file, which
# libpq on Windows is given as a Windows path.
status=0
# The test role owns the test database: it makes the schema, as a line's owner does.
PGPASSFILE="Z:${PGPASSFILE//\//\\}" env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
  "$build/bundle/kovit-tester/kovit-production-test.exe" --upgrade-store \
  --store "$KOVIT_TEST_POSTGRES" </dev/null >"$work/import.out" 2>"$work/import.err" || status=$?
PGPASSFILE="Z:${PGPASSFILE//\//\\}" env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
  "$build/bundle/kovit-tester/kovit-production-test.exe" --import "Z:$work/records" \
  --store "$KOVIT_TEST_POSTGRES" </dev/null >>"$work/import.out" 2>>"$work/import.err" ||
  status=$?
PGPASSFILE="Z:${PGPASSFILE//\//\\}" env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
  "$build/bundle/kovit-tester/kovit-production-test.exe" --report history --serial A1 \
  --format csv --store "$KOVIT_TEST_POSTGRES" </dev/null >"$work/history.out" \
  2>>"$work/import.err" || status=$?
tr -d '\r' <"$work/import.out"
[ "$status" -eq 0 ] && tr -d '\r' <"$work/history.out" | grep -q ",PASS,A1,R1,wine," || {
  echo "the Windows program did not reach the line's PostgreSQL (exit $status)"
  cat "$work/import.err" "$work/history.out" | tr -d '\r' | tail -n 8
  exit 1
}
passed=$((passed + 1))

echo "== kovit-production-test.exe forwards a run to the line's PostgreSQL over TLS"
# The station keeps the run in its own SQLite file and forwards it, verifying the server's
# certificate against the test server's certificate authority.
line="$KOVIT_TEST_POSTGRES"
if [ -n "${KOVIT_TEST_POSTGRES_CA:-}" ]; then
  line="$line?sslmode=verify-full&sslrootcert=Z:${KOVIT_TEST_POSTGRES_CA//\//\\}"
fi
status=0
PGPASSFILE="Z:${PGPASSFILE//\//\\}" env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
  "$build/bundle/kovit-tester/kovit-production-test.exe" --alarm-port COM7 --relay-port COM8 \
  --alarm-serial AW3 --relay-serial RW3 --station wine --out "Z:$work/records" \
  --store "Z:$work/station.sqlite" --line-store "$line" \
  </dev/null >"$work/forward.out" 2>"$work/forward.err" || status=$?
PGPASSFILE="Z:${PGPASSFILE//\//\\}" env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
  "$build/bundle/kovit-tester/kovit-production-test.exe" --report history --serial AW3 \
  --format csv --store "$line" </dev/null >"$work/forwarded.out" 2>>"$work/forward.err" ||
  status=$?
tr -d '\r' <"$work/forwarded.out" | tail -n 1
[ "$status" -eq 0 ] && tr -d '\r' <"$work/forwarded.out" | grep -q ",PASS,AW3,RW3,wine," || {
  echo "the Windows program's run did not reach the line's PostgreSQL (exit $status)"
  tr -d '\r' <"$work/forward.err" | tail -n 8
  exit 1
}
passed=$((passed + 1))

echo "== kovit-production-test.exe on a Russian Windows: a Cyrillic folder, the system's words"
russian="$work/Протоколы испытаний"
status=0
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" \
  "$build/bundle/kovit-tester/kovit-production-test.exe" --alarm-port COM99 --relay-port COM98 \
  --alarm-serial A9 --relay-serial R9 --out "Z:${russian//\//\\}" \
  </dev/null >"$work/russian.out" 2>"$work/russian.err" || status=$?
record=$(ls "$russian"/A9_R9_*.json 2>/dev/null | head -n 1 || true)
reason=$(grep -m 1 '"text"' "$record" 2>/dev/null || true)
echo "exit $status, record $(basename "${record:-none}"), $reason"
# The port that is not there is an ERROR with its record in the Cyrillic folder, and the
# system's reason reads as text: no question marks, no replaced bytes.
[ "$status" -eq 2 ] && [ -n "$record" ] && [ -n "$reason" ] &&
  ! grep -q $'\xEF\xBF\xBD' <<<"$reason" && ! grep -q '?' <<<"$reason" || {
  echo "a Russian Windows lost the folder or the system's words"
  tr -d '\r' <"$work/russian.err" | tail -n 5
  exit 1
}

# ended_as_aborted WHAT STATUS EXPECTED_STATUS RECORD JIG_LOG: the run ended ABORTED with its
# record, and the last state its relay module heard was all off.
ended_as_aborted() {
  local last_relay
  # The simulator writes its traffic out every 100 ms.
  for _ in $(seq 30); do
    last_relay=$(grep "relay <-" "$5" | tail -n 1 | awk '{ print $NF }')
    [ "$last_relay" = 00 ] && break
    sleep 0.1
  done
  echo "$1: exit $2, record $(basename "${4:-none}"), last relay state $last_relay"
  [ "$2" -eq "$3" ] && [ -n "$4" ] && grep -q '"outcome": "ABORTED"' "$4" &&
    [ "$last_relay" = 00 ]
}

echo "== kovit-production-test.exe: a console event mid-run"
# The run on a console of the helper's; at its first step line the helper sends the console
# Ctrl-Break, as the operator's keyboard would. Wine refuses Ctrl-Break and delivers Ctrl-C,
# which reaches the same handler (the helper says which it sent).
status=0
env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" "$build/tools/windows-events.exe" \
  break-at-first-step "Z:${build//\//\\}\\bundle\\kovit-tester\\kovit-production-test.exe" \
  --alarm-port COM13 --relay-port COM14 --alarm-serial A7 --relay-serial R7 --station wine \
  --out "Z:$work/break-records" </dev/null >"$work/break.out" 2>"$work/break.err" || status=$?
record=$(ls "$work"/break-records/A7_R7_*.json 2>/dev/null | head -n 1 || true)
grep -a "windows-events:" "$work/break.err" | tr -d '\r'
ended_as_aborted "console event" "$status" 3 "$record" "$work/slow-jig.log" || {
  echo "the console event did not end the run ABORTED with its record and its relays off"
  tr -d '\r' <"$work/break.err" | tail -n 8
  exit 1
}

echo "== kovit-station.exe from the Windows bundle, under Wine on Xvfb, on the jig simulator"
start_bundled kovit-station "станция испытаний|test station"
# A scanner types the number and Enter; the focus is in the serial entry from the start.
for serial in KV1-WINE KV2-WINE; do
  xdotool type --delay 30 "$serial"
  xdotool key Return
done
# The records, then the page, then the store: the run is kept once its page is there too.
record=""
for _ in $(seq 300); do
  record=$(ls "$work"/station-records/KV1-WINE_KV2-WINE_*.json 2>/dev/null | head -n 1 || true)
  [ -n "$record" ] && [ -f "${record%.json}.pdf" ] && break
  sleep 0.1
done
[ -n "$record" ] && grep -q '"outcome": "PASS"' "$record" &&
  [ -s "$work/station-store/results.sqlite" ] && ls "${record%.json}.pdf" >/dev/null || {
  echo "the station recorded no passing run"
  ls -la "$work/station-records" "$work/station-store" 2>&1
  tail -n 20 "$work/kovit-station.log"
  exit 1
}
echo "station: $(basename "$record") PASS, with its page and its store"

echo "== kovit-station.exe: the session ends mid-run"
relay_before=$(grep -c "relay <-" "$work/station-jig.log" || true)
for serial in KV1-END KV2-END; do
  xdotool type --delay 30 "$serial"
  xdotool key Return
done
# Under way: the relay module has heard a few of the run's states.
for _ in $(seq 300); do
  [ $(($(grep -c "relay <-" "$work/station-jig.log" || true) - relay_before)) -ge 3 ] && break
  sleep 0.1
done
status=0
env -u KOVIT_QT_MINGW_DIR "$root/tools/windows/wine-run.sh" "$build/tools/windows-events.exe" \
  end-session "KOVIT:" </dev/null >"$work/end-session.out" 2>&1 || status=$?
tr -d '\r' <"$work/end-session.out"
record=""
for _ in $(seq 300); do
  record=$(ls "$work"/station-records/KV1-END_KV2-END_*.json 2>/dev/null | head -n 1 || true)
  [ -n "$record" ] && ! xdotool search --onlyvisible --name "станция испытаний|test station" \
    >/dev/null 2>&1 && break
  sleep 0.1
done
ended_as_aborted "end of session" "$status" 0 "$record" "$work/station-jig.log" &&
  ! xdotool search --onlyvisible --name "станция испытаний|test station" >/dev/null 2>&1 || {
  echo "the end of the session did not end the station's run ABORTED, kept, relays off"
  tail -n 20 "$work/kovit-station.log"
  exit 1
}
echo "$passed passed, 0 failed"
