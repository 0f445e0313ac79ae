#!/usr/bin/env bash
# The mouse gimbals under Xvfb: F5 opens the Sticks window; drags from a gimbal's centre (past its
# corner, and to points inside it) and a click on a knob slider set the positions the gimbal's
# geometry gives (pixel p is p * 125 - 10000, the vertical counted from the bottom). The window's
# readouts then show what the step keys show for the same positions, a key step moves a gimbal's
# marker, a gimbal with "spring to centre" centres all but the throttle on release, and the
# recording of the run replayed headless prints those positions with `inputs`.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

cp -r "$repo/filesystem" "$work/filesystem"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$work/filesystem/voza7d-256/tx.ini"
cp -r "$work/filesystem" "$work/replay_tree" # untouched, for the headless replay
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" --record "$work/rec.script" >"$work/emu.log" 2>&1 &
emu_pid=$!
find_window "$emu_pid" "$work/emu.log"
headless "$work/main.png" ""
wait_lcd "$work/main.png" "the main page"

# Mode 2: LEFT_V (the throttle) starts at the bottom, the other sticks and the knobs centred. The
# step keys put the controls where the drags below will: LEFT_H and LEFT_V at the top right,
# RIGHT_H -2000, RIGHT_V +6000, AUX4 -4000. The recording holds a key once the window has taken
# it; the readouts then settle after the next mixer pass.
recorded() { tail -n 1 "$work/rec.script" | grep -qx "$1"; }
xdotool key --delay 30 w w w w w q q q q q q q q q q f e e e g g
wait_until "the window to take the step keys" recorded "up g"
wait_until "the readouts to settle after the step keys" settled readouts "$work/keys.png"
xdotool key --delay 30 s s s s s a a a a a a a a a a r d d d t t
wait_until "the window to take the step keys back" recorded "up t"
wait_until "the readouts to settle after the step keys back" settled readouts "$work/start.png"
same "$work/keys.png" "$work/start.png" && fail "the step keys moved no readout"

xdotool key F5
wait_named sticks Sticks F5

rec=$work/rec.script
drag left 100 110 140 70 190 20 # centre to past the top right corner: LEFT_H 10000, LEFT_V 10000
drag right 301 110 285 62       # RIGHT_H pixel 64: -2000; RIGHT_V pixel 128 from the bottom: 6000
drag aux4 141 255 108 255       # AUX4 pixel 48: -4000
wait_until "the readouts after the drags to equal those of the same positions by keys" \
  eval 'readouts "$work/gimbals.png"; same "$work/gimbals.png" "$work/keys.png"'
readouts "$work/gimbals.png"
same "$work/gimbals.png" "$work/keys.png" || fail "the readouts after the drags differ from those of the same positions by keys"

# A step key moves the marker: RIGHT_V from 6000 to 8000.
sticks_shot() { import -window "$sticks" "$1" || fail "screenshot of the Sticks window failed"; }
sticks_shot "$work/sticks_before.png"
xdotool key e
wait_until "the gimbal marker to move after a step key" changed sticks_shot "$work/sticks_before.png"
sticks_shot "$work/sticks_after.png"
same "$work/sticks_before.png" "$work/sticks_after.png" && fail "a step key did not move the gimbal marker"

# Between the steps: LEFT_H pixel 17 (-7875), LEFT_V pixel 160 - 71 = 89 (1125); AUX5 pixel 100 (2500).
drag left 100 110 37 101
drag aux5 141 285 160 285
# With the left gimbal's "spring to centre" ticked (its box at (20, 213), 20 high), a release
# centres LEFT_H but leaves the throttle (LEFT_V in mode 2) where it is: pixel 130 from the bottom.
xdotool mousemove --window "$sticks" 30 223 click 1
drag left 100 110 60 60
# F5 closes the Sticks window: once it is gone, the window has taken every event before it.
xdotool key F5
wait_until "F5 to close the Sticks window" window_gone Sticks
kill "$emu_pid"
wait "$emu_pid" 2>/dev/null
emu_pid=

grep -q '^stick RUD -7875$' "$work/rec.script" && grep -q '^stick ELE 1125$' "$work/rec.script" ||
  fail "the drag between the steps: $(grep stick "$work/rec.script")"
for want in "RUD 0" "ELE 6250" "AIL -2000" "AUX4 -4000" "AUX5 2500"; do
  set -- $want
  [ "$(recorded_value "$1")" = "$2" ] ||
    fail "the recording's last $1 is '$(recorded_value "$1")', not $2: $(grep stick "$work/rec.script")"
done

# The recording replayed headless: the inputs are the positions of the drags and the key step.
rm -rf "$work/filesystem" && mv "$work/replay_tree" "$work/filesystem"
{ cat "$work/rec.script"; printf 'wait 100\ninputs\n'; } >"$work/replay.script"
out=$("$emu" --headless --root "$work" --script "$work/replay.script" 2>"$work/replay.err") ||
  fail "the replay failed: $(cat "$work/replay.err")"
set -- $out
[ "$1 $2 $3 $4 $5 $6 $7" = "inputs: -2000 6250 8000 0 -4000 2500" ] || fail "the replay's inputs: $out"
echo "gimbals test passed"
