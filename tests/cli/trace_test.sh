#!/usr/bin/env bash
# Channel traces: a throttle sweep on a model whose Ch2 is slowed (a limit speed) gives one row per
# mixer pass in which Ch2 follows the plain throttle (Ch3) by the speed rule and Ch1 drops to its
# safety value while the throttle cut is on; `trace off` stops the rows; bad lines and files that
# cannot be written.
set -uo pipefail
emu=$(realpath "$1")
tests=$(cd "$(dirname "$0")/.." && pwd)
repo=$(dirname "$tests")
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/filesystem" "$work/filesystem"
cp -r "$tests/fixtures/trace/." "$work/filesystem/"
cd "$work"

# Throttle up in ten steps, the cut on, half way down, the cut off.
cat >sweep.script <<'S'
trace sweep.csv 1 Ch2 3
key q 10
wait 300
key z
wait 300
key a 5
wait 400
key z
wait 200
trace off
time
wait 100
S
"$emu" --headless --script sweep.script >sweep.out 2>sweep.err || fail "sweep run failed: $(cat sweep.err)"
[ ! -s sweep.err ] || fail "sweep run said: $(cat sweep.err)"
[ "$(head -n 1 sweep.csv)" = "ms,Ch1,Ch2,Ch3" ] || fail "header: $(head -n 1 sweep.csv)"
off_ms=$(sed -n 's/^time: //p' sweep.out)

# Speed 20: at most 20/60 of full scale per 100 ms, (20 * 10000 / 60) * 5 / 100 = 166 per pass.
check=$(awk -F, -v off="$off_ms" -v rate=166 '
  NR == 1 { next }
  NF != 4 { print "row " NR " has " NF " fields: " $0; exit }
  NR > 2 && $1 <= ms { print "row " NR ": time " $1 " after " ms; exit }
  $1 > off { print "row " NR " at " $1 " ms after trace off at " off; exit }
  NR > 2 {
    if ($4 - ch2 > rate) want = ch2 + rate
    else if ($4 - ch2 < -rate) want = ch2 - rate
    else want = $4
    if ($3 != want) { print "row " NR ": Ch2 " $3 " after " ch2 " towards " $4 ", not " want; exit }
  }
  $2 == -10000 && $4 != -10000 { cut++ }
  $2 != -10000 && $2 != $4 { print "row " NR ": Ch1 " $2 " is not the throttle " $4; exit }
  $3 != $4 { lagging++ }
  { ms = $1; ch2 = $3; ch3 = $4; rows++ }
  END {
    if (rows < 300) print "only " rows " rows"
    else if (cut < 50) print "only " cut " rows with the cut on"
    else if (lagging < 100) print "only " lagging " rows with Ch2 behind the throttle"
    else if (ch2 != ch3) print "Ch2 " ch2 " never reached the throttle " ch3
    else if (off - ms > 5) print "the last row at " ms " is more than a pass before trace off at " off
  }' sweep.csv)
[ -z "$check" ] || fail "$check"
# Once the start-up's catch-up is over, a row every 5 ms.
awk -F, 'NR > 1 && $1 > 200 && p && $1 - p != 5 { bad = 1 } NR > 1 { p = $1 } END { exit bad }' sweep.csv ||
  fail "rows are not 5 ms apart"

# --trace: all 16 channels from the start, the same values as the command gives.
printf 'key q 10\nwait 300\n' >all.script
"$emu" --headless --trace all.csv --script all.script >/dev/null 2>all.err || fail "--trace run failed: $(cat all.err)"
[ "$(head -n 1 all.csv)" = "ms,Ch1,Ch2,Ch3,Ch4,Ch5,Ch6,Ch7,Ch8,Ch9,Ch10,Ch11,Ch12,Ch13,Ch14,Ch15,Ch16" ] ||
  fail "--trace header: $(head -n 1 all.csv)"
awk -F, 'NR > 1 && NF != 17 { exit 1 }' all.csv || fail "--trace rows without 16 channels"
[ "$(tail -n 1 all.csv | cut -d, -f4)" = 10000 ] || fail "--trace: the throttle did not reach 100 %"

# Ten emulated minutes of standing sticks: rows of the same values, which the trace keeps as long
# runs, still come out one every 5 ms.
printf 'wait 600000\n' >still.script
"$emu" --headless --trace still.csv --script still.script >/dev/null 2>still.err || fail "still --trace run failed: $(cat still.err)"
still=$(awk -F, 'NR > 1 && NF != 17 { print "row " NR " has " NF " fields"; exit }
  NR > 1 && $1 > 200 && p && $1 - p != 5 { print "row " NR " at " $1 " after " p; exit }
  NR > 1 { p = $1; n++ } END { if (p < 600000 || n < 119990) print n " rows, the last at " p }' still.csv)
[ -z "$still" ] || fail "still --trace: $still"

# A write that fails once the trace runs (here the file-size limit, as on a full disk) is said once
# and ends the run with status 1, not 0.
status=$( (ulimit -f 100; trap '' XFSZ; exec "$emu" --headless --trace full.csv --script still.script >/dev/null 2>full.err); echo $?)
[ "$status" = 1 ] || fail "a trace write failure: exit $status"
[ "$(cat full.err)" = "emu_voza7d: cannot write the trace 'full.csv': File too large" ] ||
  fail "a trace write failure said: $(cat full.err)"

# A long trace (ten emulated minutes, 5.9 MB) keeps every row, in order, with the right values: the
# throttle swings end to end every second, so the slowed Ch2 changes in nearly every row and the
# writer's ring of rows fills again and again.
for _ in $(seq 300); do printf 'key q 10\nwait 1000\nkey a 10\nwait 1000\n'; done >long.script
"$emu" --headless --trace long.csv --script long.script >/dev/null 2>long.err || fail "long --trace run failed: $(cat long.err)"
long=$(awk -F, -v rate=166 'NR == 1 { next }
  NF != 17 { print "row " NR " has " NF " fields"; exit }
  $1 > 200 && p && $1 - p != 5 { print "row " NR " at " $1 " after " p; exit }
  p && (($3 - c2 > rate) || (c2 - $3 > rate)) { print "row " NR ": Ch2 " $3 " after " c2; exit }
  p && $3 != c2 { moved++ }
  { p = $1; c2 = $3 }
  END { if (p < 600000) print "the last row at " p; else if (moved < 50000) print "Ch2 moved in " moved " rows only" }' long.csv)
[ -z "$long" ] || fail "long --trace: $long"

# A --trace that cannot be written: one message at the start, and the run is the one without it.
printf 'wait 200\nlcd\nchannels\n' >plain.script
"$emu" --headless --script plain.script >plain.out 2>&1 || fail "plain run failed"
for bad in no/such/dir.csv /dev/full; do
  "$emu" --headless --trace "$bad" --script plain.script >bad.out 2>bad.err || fail "--trace $bad: exit $?"
  grep -q "^emu_voza7d: cannot write the trace '$bad': .*; running without a trace$" bad.err ||
    fail "--trace $bad said: $(cat bad.err)"
  [ "$(wc -l <bad.err)" -eq 1 ] || fail "--trace $bad said more: $(cat bad.err)"
  cmp -s plain.out bad.out || fail "--trace $bad changed the run"
done

# Bad script lines: status 2, the line named, no file made.
expect() { # expect PATTERN SCRIPT-LINE...
  local pattern=$1
  shift
  rm -f t.csv
  printf '%s\n' "$@" | "$emu" --headless >/dev/null 2>err.txt
  local got=$?
  [ "$got" -eq 2 ] || fail "'$*' exited $got, not 2"
  grep -q -- "$pattern" err.txt || fail "'$*' said '$(cat err.txt)', not '$pattern'"
  [ ! -e t.csv ] || fail "'$*' made the trace file"
}
expect "^script line 2: bad channel '17'" "wait 10" "trace t.csv 1 17"
expect "^script line 1: bad channel '0'" "trace t.csv Ch0"
expect "^script line 1: bad channel 'x'" "trace t.csv Chx"
expect "^script line 1: 'trace off' takes no channels" "trace off 3"
expect "^script line 1: 'trace' takes 1 or 17 arguments" "trace"
expect "^script line 1: cannot write 'no/such/t.csv': No such file or directory" "trace no/such/t.csv"
expect "^script line 1: cannot write '/dev/full': No space left on device" "trace /dev/full"

# A second trace replaces the first; `trace off` without a trace does nothing.
printf 'trace off\ntrace a.csv 1\nwait 50\ntrace b.csv 2\nwait 50\ntrace off\n' | "$emu" --headless >/dev/null 2>&1 ||
  fail "two traces failed"
[ "$(head -n 1 a.csv)" = "ms,Ch1" ] && [ "$(head -n 1 b.csv)" = "ms,Ch2" ] || fail "two traces: wrong headers"
[ "$(tail -n 1 a.csv | cut -d, -f1)" -lt "$(sed -n 2p b.csv | cut -d, -f1)" ] || fail "the first trace went on"
echo "trace test passed"
