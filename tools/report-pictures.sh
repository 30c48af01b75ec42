#!/usr/bin/env bash
# The README's pictures of the report pages, made again from a day played on the jig simulator
# as stations play it: 90 good alarm modules one after another against known-good relay module
# R-77 on jig J1 (lot L-2027-01), its relays scattering 0.4 ms and relay 5 wearing 0.1 ms an
# operation after operation 120, the quick set and the default 30 ms limit; when the warning
# holds the jig, an engineer releases it once to see the wear run its course; then a few faulty
# pairs on jig J2 (lots L-2027-02 and L-2027-03), where the line holds no jig for FAILs alike
# (--alike-fails 0). Then `--report channels --by lot` and `--report drift` as pages,
# photographed by headless chromium 1000 px wide.
# Needs the build and chromium (tools/install-deps.sh installs it).
#   tools/report-pictures.sh [BUILD_DIR] [PICTURES_DIR]      (default: build, docs)
set -euo pipefail
build=${1:-build}
pictures=${2:-docs}
program="$build/apps/production-test/kovit-production-test"
work=$(mktemp -d)
simulator=""
cleanup() {
  if [ -n "$simulator" ]; then kill "$simulator" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A jig simulator with ARGS; sets $alarm and $relay to the two lines it plays.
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
  [ -n "$alarm" ] && [ -n "$relay" ] || { echo "the simulator did not start"; exit 1; }
}

# One pair tested: ALARM_SERIAL RELAY_SERIAL JIG LOT [more options]. Its outcome is the day's,
# whatever it is; a jig held (status 2, nothing tested) is released once and the pair tested
# again.
released=""
test_pair() {
  local alarm_serial=$1 relay_serial=$2 jig=$3 lot=$4
  shift 4
  local status=0
  "$program" --alarm-port "$alarm" --relay-port "$relay" --alarm-serial "$alarm_serial" \
    --relay-serial "$relay_serial" --jig "$jig" --lot "$lot" --station line-1 \
    --operator Operator --patterns quick --out "$work/records" --store "$work/results.sqlite" \
    "$@" >"$work/run.log" 2>&1 || status=$?
  if [ "$status" -eq 2 ] && [ -z "$released" ] && grep -q "nothing was tested" "$work/run.log"; then
    released="$jig at $alarm_serial"
    "$program" --release-jig "$jig" --reason "the wear run its course, for the pictures" \
      --operator Engineer --station line-1 --store "$work/results.sqlite" >/dev/null
    test_pair "$alarm_serial" "$relay_serial" "$jig" "$lot" "$@"
  fi
}

start_jig --scatter 5:0.4 --wear 5:0.1@120 --seed 7
for n in $(seq -w 1 90); do
  test_pair "KV1-00$n" R-77 J1 L-2027-01 --known-good relay
done
faulty() {
  local lot=$1 count=$2
  shift 2
  start_jig "$@"
  for n in $(seq "$count"); do
    test_pair "KV1-2$lot-$n" "KV2-2$lot-$n" J2 "L-2027-0$lot" --alike-fails 0
  done
}
faulty 2 3 --stuck 3:0
faulty 2 2 --bridge 4,5
faulty 3 2 --swap 1,2
faulty 3 4

report() {
  LC_ALL=C.UTF-8 "$program" --report "$@" --format html --store "$work/results.sqlite"
}
report channels --by lot >"$work/faults.html"
report drift >"$work/drift.html"
shoot() {
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size="1000,$2" --screenshot="$pictures/$3" \
    "file://$work/$1" >/dev/null 2>&1
}
shoot faults.html 1000 report.png
shoot drift.html 900 drift-report.png
echo "made $pictures/report.png and $pictures/drift-report.png (J1 released once: ${released:-never held})"
