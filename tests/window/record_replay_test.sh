#!/usr/bin/env bash
# Recording and replay: a window run under Xvfb with --record (a menu walk, trim presses, a drag in
# the Sticks window, then the power key, which saves the model) is replayed headless on a fresh copy
# of the same tree; the replay's LCD just before the power key equals the window's, and the model
# file and tx.ini it saves equal the window's, byte for byte.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

mkdir "$work/win" "$work/replay"
cp -r "$repo/filesystem" "$work/win/filesystem"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$work/win/filesystem/voza7d-256/tx.ini"
cp -r "$work/win/filesystem" "$work/replay/filesystem"
mkdir "$work/ref" && cp -r "$work/win/filesystem" "$work/ref/filesystem" # the pictures awaited
headless_root=$work/ref
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work/win" --record "$work/rec.script" >"$work/emu.log" 2>&1 &
emu_pid=$!
find_window "$emu_pid" "$work/emu.log"

# The menu walk: the main menu, the model menu, its second row, and back to the main page.
keys_seen Return Return Down Escape Escape
# Trims: LEFT_V up three times, RIGHT_V down twice (each a press of its own: the next goes out once
# the channel readouts show the one before).
readouts "$work/trimmed.png"
for k in shift+q shift+q shift+q shift+d shift+d; do
  repeat_gap "$k"
  xdotool key "$k"
  wait_until "trim key $k to reach the channel readouts" changed readouts "$work/trimmed.png"
  readouts "$work/trimmed.png"
done
trims='\nwait 400\nkey Q\nwait 200\nkey Q\nwait 200\nkey Q\nwait 200\nkey D\nwait 200\nkey D'
headless "$work/trimmed_lcd.png" "$keys_script$trims"
# The right stick dragged (the throttle, on the left in mode 2, stays at the bottom).
xdotool key F5
wait_named sticks Sticks F5
rec=$work/rec.script
drag right 301 110 320 90 340 70 355 52
# F5 (not recorded) closes the Sticks window: once it is gone, the window has taken the drag.
xdotool key F5
wait_until "F5 to close the Sticks window" window_gone Sticks
wait_lcd "$work/trimmed_lcd.png" "the main page with the trims moved"
lcd_shot "$work/window.png"
xdotool key backslash
wait_until "the power key to end the window" ended "$emu_pid"
wait "$emu_pid"
status=$?
emu_pid=
[ $status -eq 0 ] || fail "the window ended with status $status: $(cat "$work/emu.log")"
grep -q '^stick AIL ' "$work/rec.script" || fail "no gimbal move recorded: $(cat "$work/rec.script")"
grep -q '^down Q$' "$work/rec.script" || fail "no trim press recorded: $(cat "$work/rec.script")"

# The replay: the recording with a png just before the power key.
sed 's|^down \\$|png '"$work"'/replay.png\n&|' "$work/rec.script" >"$work/replay.script"
grep -q '^png ' "$work/replay.script" || fail "no power key in the recording: $(cat "$work/rec.script")"
"$emu" --headless --root "$work/replay" --script "$work/replay.script" >"$work/replay.out" 2>&1 ||
  fail "the replay failed: $(cat "$work/replay.out")"
same "$work/window.png" "$work/replay.png" || fail "the replay's LCD differs from the window's"
tree=filesystem/voza7d-256
diff -r "$work/win/$tree/models" "$work/replay/$tree/models" >"$work/models.diff" ||
  fail "the saved models differ: $(cat "$work/models.diff")"
cmp -s "$work/win/$tree/tx.ini" "$work/replay/$tree/tx.ini" || fail "the saved tx.ini differs"
diff -rq "$repo/$tree/models" "$work/win/$tree/models" >/dev/null && fail "the window saved no change to the model"

echo "record and replay test passed"
