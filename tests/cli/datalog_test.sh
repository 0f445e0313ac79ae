#!/usr/bin/env bash
# A logging run read back: a model logs while FMODE1 is on, the headless runner flips the switch
# and moves the throttle, and --datalog-csv prints the records. Then the files that must not be
# logged into, a log that cannot be written (a file-size limit, a full file system), and the
# reader's errors.
set -uo pipefail
emu=$(realpath "$1")
tests=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'umount "$work/small" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

# A fresh copy of the bundled tree whose model 1 logs the sources given, every second, on FMODE1.
make_tree() { # make_tree DIR SOURCE...
  local dir=$1
  shift
  mkdir -p "$dir" && cp -r "$tests/../filesystem" "$dir/filesystem"
  local lines=""
  for s in "$@"; do lines="$lines\nsource=$s"; done
  sed -i "/^\[datalog\]/,/^\[/{s/^switch=None/switch=FMODE1/;s/^rate=1 sec/rate=1 sec$lines/}" \
    "$dir/filesystem/voza7d-256/models/model1.ini"
  grep -q '^switch=FMODE1' "$dir/filesystem/voza7d-256/models/model1.ini" || fail "the model was not changed"
}
tree=filesystem/voza7d-256

# The run: FMODE1 on at 0.5 s (records at 0.5, 1.5 s ...), the throttle centred from 2.1 to 2.4 s,
# FMODE1 off at 3.7 s and on again at 5.6 s (a record at once, as the next one was due at 4.5 s).
make_tree run Timer1 THR Ch1
head -c 4096 /dev/zero >run/$tree/datalog.bin
cp run/$tree/models/model1.ini model1.before
cp run/$tree/tx.ini tx.before
printf 'wait 400\nkey x\nwait 1500\nkey q 5\nwait 1300\nkey x\nwait 1900\nkey x\nwait 600\n' |
  "$emu" --headless --root run >out.txt 2>err.txt || fail "the logging run failed: $(cat err.txt)"
[ "$(wc -c <run/$tree/datalog.bin)" -eq 4096 ] || fail "the log changed its size"
cmp -s model1.before run/$tree/models/model1.ini || fail "the logging run changed the model file"
cmp -s tx.before run/$tree/tx.ini || fail "the logging run changed tx.ini"
"$emu" --root run --datalog-csv run/$tree/datalog.bin >csv.txt 2>err.txt || fail "--datalog-csv failed: $(cat err.txt)"
[ -s err.txt ] && fail "--datalog-csv said '$(cat err.txt)'"
cat >expected.csv <<'CSV'
run,Timer1,THR,Ch1
1,600,-100,-100
1,600,-100,-100
1,599,0,0
1,598,0,0
1,596,0,0
CSV
diff -u expected.csv csv.txt || fail "the log read back differs"

# Files that are no fresh log are left as they are: too small for a record, or full of other bytes.
for content in short junk; do
  make_tree "$content" Timer1 THR Ch1
  if [ $content = short ]; then head -c 10 /dev/zero; else head -c 600 /dev/urandom | tr '\000' '\001'; fi \
    >$content/$tree/datalog.bin
  cp $content/$tree/datalog.bin log.before
  printf 'wait 400\nkey x\nwait 3000\n' | "$emu" --headless --root $content >out.txt 2>err.txt ||
    fail "the run with a $content log failed: $(cat err.txt)"
  cmp -s log.before $content/$tree/datalog.bin || fail "the $content log was written to"
done

# A log that cannot be written past 1 KiB: one message, status 1, the whole records kept readable.
make_tree limited "GPS Coords" "GPS Alt." "GPS Speed" "GPS Time" Ch1 Ch2 Ch3 Ch4 Ch5 Ch6 Ch7 Ch8
head -c 4096 /dev/zero >limited/$tree/datalog.bin
(
  trap '' XFSZ
  ulimit -f 1
  printf 'wait 400\nkey x\nwait 40000\n' | exec "$emu" --headless --root limited >out.txt 2>err.txt
)
status=$?
[ $status -eq 1 ] || fail "the run past the file-size limit exited $status"
[ "$(cat err.txt)" = "cannot save datalog.bin: File too large" ] || fail "the run past the limit said '$(cat err.txt)'"
"$emu" --datalog-csv limited/$tree/datalog.bin >csv.txt 2>err.txt || fail "the limited log reads back damaged: $(cat err.txt)"
rows=$(($(wc -l <csv.txt) - 1))
[ $rows -eq $(((1024 - 20) / 29)) ] || fail "the limited log holds $rows records"

# A log on a full file system (a sparse file on a small tmpfs; needs root to mount).
if mkdir -p small && mount -t tmpfs -o size=2m tmpfs small 2>/dev/null; then
  make_tree small/t "GPS Coords" "GPS Alt." "GPS Speed" "GPS Time" Ch1 Ch2 Ch3 Ch4 Ch5 Ch6 Ch7 Ch8
  # The log is all holes, and a filler takes the rest of the room.
  truncate -s 64k small/t/$tree/datalog.bin
  head -c 4m /dev/zero >small/fill 2>/dev/null
  printf 'wait 400\nkey x\nwait 40000\n' | "$emu" --headless --root small/t >out.txt 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "the run on a full file system exited $status"
  [ "$(cat err.txt)" = "cannot save datalog.bin: No space left on device" ] ||
    fail "the run on a full file system said '$(cat err.txt)'"
  "$emu" --datalog-csv small/t/$tree/datalog.bin >/dev/null 2>err.txt ||
    fail "the log on the full file system reads back damaged: $(cat err.txt)"
  umount small
fi

# The reader: a cut log gives its whole rows and the fault, a missing one a message, both status 1.
head -c 42 run/$tree/datalog.bin >cut.bin
"$emu" --datalog-csv cut.bin >csv.txt 2>err.txt
[ $? -eq 1 ] || fail "a cut log did not exit 1"
[ "$(cat err.txt)" = "emu_voza7d: data log 'cut.bin' is damaged: the record at offset 40 is cut off (2 of 5 bytes)" ] ||
  fail "a cut log said '$(cat err.txt)'"
[ "$(cat csv.txt)" = "$(head -5 expected.csv)" ] || fail "a cut log printed '$(cat csv.txt)'"
"$emu" --datalog-csv none.bin >csv.txt 2>err.txt
[ $? -eq 1 ] || fail "a missing log did not exit 1"
grep -q "cannot read the data log 'none.bin': No such file or directory" err.txt || fail "a missing log said '$(cat err.txt)'"
"$emu" --headless --datalog-csv cut.bin >csv.txt 2>err.txt
[ $? -eq 2 ] || fail "--datalog-csv with --headless did not exit 2"
"$emu" --help | grep -q -- '--datalog-csv FILE' || fail "--help does not mention --datalog-csv"
echo "data log test passed"
