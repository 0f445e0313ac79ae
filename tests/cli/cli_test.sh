#!/usr/bin/env bash
# The command line: --help, --version, bad options, a missing script, a missing start directory,
# the window without a display, malformed script bytes, RF log write errors.
set -uo pipefail
emu=$(realpath "$1")
tests=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
xvfb_pid= emu_pid=
cleanup() {
  [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

out=$("$emu" --version) || fail "--version failed"
[ "$out" = "emu_voza7d-256-v5.0.0-2019-08-26" ] || fail "--version printed '$out'"

"$emu" --help >help.txt || fail "--help failed"
grep -q -- '--headless' help.txt || fail "--help does not mention --headless"
grep -q -- '--root DIR' help.txt || fail "--help does not mention --root"
for c in 'key K \[N\]' 'down K' 'up K' 'wait MS' 'close save|exit' 'tones' 'rxq CHIP HEX|clear' 'rfnoise CH LEVEL|clear'; do
  grep -q "^  $c  *[a-z]" help.txt || fail "--help does not list the command '$c'"
done

expect() { # expect STATUS PATTERN COMMAND...
  local want=$1 pattern=$2
  shift 2
  "$@" >out.txt 2>err.txt </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || fail "'$*' exited $got, not $want: $(cat err.txt)"
  grep -q -- "$pattern" err.txt || fail "'$*' said '$(cat err.txt)', not '$pattern'"
}
expect 2 "unknown option '--frobnicate'" "$emu" --frobnicate
expect 2 "option '--root' needs a value" "$emu" --headless --root
expect 2 "--script needs --headless" "$emu" --script x
expect 1 "cannot open the script 'nope.txt'" "$emu" --headless --script nope.txt
expect 1 "cannot enter 'no/such/dir'" "$emu" --headless --root no/such/dir --script /dev/null
expect 1 "cannot open the receive script 'none.rx'" "$emu" --headless --rx-script none.rx --script /dev/null
printf '5 CYRF6936 00\n1 CYRF6936 00\n' >bad.rx
expect 2 "receive script 'bad.rx' line 2: the times must not decrease" "$emu" --headless --rx-script bad.rx --script /dev/null
printf '0 CYRF6936 0011\n' >good.rx
printf 'rxq a7105 01\nrxq A7105 clear\ntime\n' | "$emu" --headless --rx-script good.rx --script - >out.txt 2>err.txt ||
  fail "rxq and a receive script: $(cat err.txt)"
grep -q '^time: ' out.txt || fail "rxq: the script did not run on: $(cat out.txt)"
expect 1 "cannot open the noise profile 'none.noise'" "$emu" --headless --rf-noise none.noise --script /dev/null
printf '20 25\n80 3\n' >bad.noise
expect 2 "noise profile 'bad.noise' line 2: the channel '80' is not 0 to 79" "$emu" --headless --rf-noise bad.noise --script /dev/null
printf '# two peaks\n20 25\n60 12\n' >good.noise
printf 'rfnoise 61 3\nrfnoise clear\ntime\n' | "$emu" --headless --rf-noise good.noise --script - >out.txt 2>err.txt ||
  fail "rfnoise and a noise profile: $(cat err.txt)"
grep -q '^time: ' out.txt || fail "rfnoise: the script did not run on: $(cat out.txt)"
printf 'rfnoise 20\n' >rfnoise_bad.txt
expect 2 "script line 1: 'rfnoise' takes 'CH LEVEL' or 'clear', not '20'" "$emu" --headless --script rfnoise_bad.txt
printf 'rxq SX1276 00\n' >rxq_bad.txt
expect 2 "script line 1: unknown chip 'SX1276'" "$emu" --headless --script rxq_bad.txt
printf 'rxq NRF24L01 %066d\n' 0 >rxq_long.txt
expect 2 "script line 1: cannot queue .*: the NRF24L01 receives at most 32 bytes" "$emu" --headless --script rxq_long.txt
expect 1 "use --headless" env -u DISPLAY "$emu"
expect 1 "cannot open the display ':97'; use --headless" env DISPLAY=:97 "$emu"

# Without the file tree the transmitter waits in USB mode for the power key.
printf 'wait 300\ntime\nkey \\\ntime\n' | "$emu" --headless >out.txt 2>err.txt
status=$?
[ $status -eq 0 ] || fail "USB mode run exited $status"
[ "$(cat out.txt)" = "time: 300" ] || fail "USB mode printed '$(cat out.txt)'"
grep -q "starts in USB mode" err.txt || fail "no warning about the missing tree"
# Script bytes: a NUL makes the line malformed, a stream without line ends stops at the line limit.
printf 'wait 1\0garbage\ntime\n' >nul.script
expect 2 "script line 1: NUL byte in the line 'wait 1\\\\x00garbage'" timeout 20 "$emu" --headless --script nul.script
[ -s out.txt ] && fail "the line with a NUL ran: '$(cat out.txt)'"
expect 2 "script line 1: NUL byte" timeout 20 "$emu" --headless --script /dev/zero
[ "$(wc -c <err.txt)" -lt 400 ] || fail "the message for /dev/zero is $(wc -c <err.txt) bytes long"

# RF log write errors: reported once, and the run ends with status 1. The ZARO tree writes more
# than a stdio buffer in 3 s (an error while running), the bundled tree less (an error at exit).
mkdir -p zaro bundled && cp -r "$tests/scenarios/protocol/zaro_tree" zaro/filesystem
cp -r "$tests/../filesystem" bundled/filesystem
for root in bundled zaro; do
  printf 'wait 3000\ntime\n' | "$emu" --headless --root "$root" --rf-log /dev/full >out.txt 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "--rf-log /dev/full in '$root' exited $status"
  [ "$(cat err.txt)" = "emu_voza7d: cannot write the RF log '/dev/full': No space left on device" ] ||
    fail "--rf-log /dev/full in '$root' said '$(cat err.txt)'"
  grep -q '^time: ' out.txt || fail "--rf-log /dev/full in '$root' stopped the script"
done
# A full file system that fills part-way through the log (needs root to mount).
if mkdir -p small && mount -t tmpfs -o size=4k tmpfs small 2>/dev/null; then
  printf 'wait 30000\n' | "$emu" --headless --root zaro --rf-log small/rf.log >out.txt 2>err.txt
  status=$?
  size=$(wc -c <small/rf.log)
  umount small
  [ $status -eq 1 ] || fail "a log on a full tmpfs exited $status"
  grep -c "cannot write the RF log 'small/rf.log': No space left on device" err.txt | grep -qx 1 ||
    fail "a log on a full tmpfs said '$(cat err.txt)'"
  [ "$size" -gt 0 ] || fail "nothing was written before the tmpfs was full"
fi
# The window's log writer runs on a thread of its own: its error is reported once too, and the
# power key then ends the run with status 1.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  . "$tests/window/xvfb.sh"
  start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  ASAN_OPTIONS=detect_leaks=0 "$emu" --root zaro --rf-log /dev/full >out.txt 2>err.txt &
  emu_pid=$!
  find_window "$emu_pid" err.txt
  for _ in $(seq 200); do
    [ -s err.txt ] && break
    sleep 0.025
  done
  xdotool key backslash
  wait "$emu_pid"
  status=$?
  emu_pid=
  [ $status -eq 1 ] || fail "the window with --rf-log /dev/full exited $status: $(cat err.txt)"
  [ "$(cat err.txt)" = "emu_voza7d: cannot write the RF log '/dev/full': No space left on device" ] ||
    fail "the window with --rf-log /dev/full said '$(cat err.txt)'"
fi
echo "command line test passed"
