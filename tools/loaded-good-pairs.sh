#!/usr/bin/env bash
# A good pair, RUNS times (default 50) from the command line and RUNS times from the station's
# window, at the shipped limits, on the jig simulator (the command line's adapter holding each
# reply DELAY ms, default 0; a USB adapter's latency timer holds about 16), while two busy
# loops keep both cores loaded: every run must PASS. Needs the test command's build.
#   tools/loaded-good-pairs.sh [RUNS] [DELAY] [BUILD_DIR]
set -euo pipefail
runs=${1:-50}
delay=${2:-0}
build=${3:-build}
work=$(mktemp -d)
busy=()
simulator=""
cleanup() {
  kill "${busy[@]}" $simulator 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/simulator/kovit-simulator" --headless --jig --reply-delay "$delay" >"$work/jig.log" 2>&1 &
simulator=$!
for _ in $(seq 100); do
  grep -q '^relay module:' "$work/jig.log" 2>/dev/null && break
  sleep 0.1
done
alarm=$(awk '/^alarm module:/ {print $3}' "$work/jig.log")
relay=$(awk '/^relay module:/ {print $3}' "$work/jig.log")
for _ in 1 2; do
  timeout 3600 sh -c 'while :; do :; done' &
  busy+=($!)
done
passed=0
for run in $(seq "$runs"); do
  outcome=$("$build/apps/production-test/kovit-production-test" --alarm-port "$alarm" \
    --relay-port "$relay" --alarm-serial "L-$run" --relay-serial "R-$run" --out "$work/records" \
    2>/dev/null | head -n 1 || true)
  if [ "$outcome" = PASS ]; then passed=$((passed + 1)); else echo "command line, run $run: $outcome"; fi
done
echo "command line: $passed of $runs PASS (reply held $delay ms, both cores loaded)"
KOVIT_TEST_SHIPPED_LIMITS=1 QT_QPA_PLATFORM=offscreen \
  "$build/tests/apps/station/station_tests" --gtest_filter=Station.TwoScansRunAGoodPairToAPassBanner \
  --gtest_repeat="$runs" --gtest_brief=1 >"$work/station.log" 2>&1 || true
# Each repetition ends with its own summary line.
station_passed=$(grep -c '^\[  PASSED  \] 1 test' "$work/station.log" || true)
echo "station: $station_passed of $runs PASS (both cores loaded)"
[ "$passed" -eq "$runs" ] && [ "$station_passed" -eq "$runs" ]
