#!/usr/bin/env bash
# The options of the desktop tools: --record and --joystick belong to the window; a recording
# that cannot be written and a joystick that cannot be read leave the window running with a
# message; --joystick-calibrate prints the ranges of the axes a device (here a file of recorded
# events) gave.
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

expect() { # expect STATUS PATTERN COMMAND...
  local want=$1 pattern=$2
  shift 2
  "$@" >out.txt 2>err.txt </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || fail "'$*' exited $got, not $want: $(cat err.txt)"
  grep -q -- "$pattern" err.txt || fail "'$*' said '$(cat err.txt)', not '$pattern'"
}
expect 2 "--record and --joystick are for the window" "$emu" --headless --record rec.script
expect 2 "--record and --joystick are for the window" "$emu" --headless --joystick auto
expect 2 "--joystick-calibrate takes no other option but --joystick" "$emu" --joystick-calibrate --root .
expect 1 "cannot read the joystick 'no/such/event0': No such file or directory" \
  "$emu" --joystick-calibrate --joystick no/such/event0

# Recorded events as the kernel's records (two 64-bit time fields, type, code, value): the left
# stick's Y axis to its top and back, its X axis a little, a button.
perl -e 'print pack("qqSSl", 0, 0, @$_) for [3, 1, -32768], [3, 0, 120], [0, 0, 0], [1, 304, 1],
  [3, 1, 0], [3, 0, -90], [0, 0, 0]' >moves.events
"$emu" --joystick-calibrate --joystick moves.events >out.txt 2>err.txt || fail "calibrating failed: $(cat err.txt)"
printf '%s\n' "joystick moves.events: move every stick and knob to both ends, then press Ctrl+C" \
  "axis 0: min -90 max 120" "axis 1: min -32768 max 0" >want.txt
diff want.txt out.txt >diff.txt || fail "calibrating printed: $(cat diff.txt)"

# The window with a recording it cannot write and a joystick it cannot read: both say so, and
# the window runs on (a key still steps a stick: its readout changes).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  . "$tests/window/xvfb.sh"
  start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  cp -r "$tests/../filesystem" filesystem
  ASAN_OPTIONS=detect_leaks=0 "$emu" --record no/dir/rec.script --joystick /dev/input/no-such-event \
    >out.txt 2>err.txt &
  emu_pid=$!
  find_window "$emu_pid" err.txt
  sleep 0.5
  import -window "$win" before.png
  xdotool key r
  sleep 0.4
  import -window "$win" after.png
  kill -0 "$emu_pid" 2>/dev/null || fail "the window ended: $(cat err.txt)"
  compare -metric AE before.png after.png null: 2>/dev/null && fail "the key did nothing"
  grep -q "cannot write the recording 'no/dir/rec.script': No such file or directory; nothing is recorded" err.txt ||
    fail "no message about the recording: $(cat err.txt)"
  grep -q "cannot read the joystick '/dev/input/no-such-event': No such file or directory; the keys and the mouse gimbals (F5) still work" err.txt ||
    fail "no message about the joystick: $(cat err.txt)"
fi
echo "desktop tools options test passed"
