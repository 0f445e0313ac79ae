#!/usr/bin/env bash
# The telemetry panel under Xvfb: F4 opens it beside the window with a row per value of the
# model's layout; a value typed into a row (Enter) reaches the main page's box of that value, and
# the window's LCD then equals the headless `png` after `telem` stores the same value. F4 closes it.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

# The DSM model with telemetry on and a big box showing RxV (the receiver voltage, id 7).
cp -r "$repo/filesystem" "$work/filesystem"
cp -r "$repo/tests/scenarios/pages/telem_overlay/." "$work/filesystem/"
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" >"$work/emu.log" 2>&1 &
emu_pid=$!
find_window "$emu_pid" "$work/emu.log"

shot() { import -window "$win" "$1" || fail "screenshot failed"; }

printf 'wait 500\ntelem RxV 640\nwait 1500\npng %s\n' "$work/headless.png" |
  "$emu" --headless --root "$work" >/dev/null 2>&1 || fail "headless run failed"
printf 'wait 500\npng %s\n' "$work/headless_none.png" |
  "$emu" --headless --root "$work" >/dev/null 2>&1 || fail "headless run failed"
wait_lcd "$work/headless_none.png" "the main page"

xdotool key F4
wait_named panel Telemetry F4
geometry=$(xdotool getwindowgeometry "$panel")
echo "$geometry" | grep -q 'Geometry: 250x416' || fail "panel geometry: $geometry"

# Row 7 (RxV): its input at x 82..172, y 4 + 6 * 22.
xdotool windowfocus --sync "$panel" || fail "cannot focus the panel"
xdotool mousemove --window "$panel" 120 $((4 + 6 * 22 + 10)) click 1
xdotool key --delay 40 ctrl+a BackSpace 6 4 0 Return
wait_lcd "$work/headless.png" "the typed value on the main page"
shot "$work/window.png"
convert "$work/window.png" -crop 256x128+0+144 +repage "$work/lcd.png"
same "$work/lcd.png" "$work/headless_none.png" && fail "the typed value did not reach the main page"
same "$work/lcd.png" "$work/headless.png" || fail "the window's LCD differs from the headless png after telem"

# F4 in the panel closes it; the transmitter window stays.
xdotool key F4
poll window_gone Telemetry || fail "F4 did not close the panel"
kill -0 "$emu_pid" 2>/dev/null || fail "the emulator ended"
echo "telemetry panel test passed"
