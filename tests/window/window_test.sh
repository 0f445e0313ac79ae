#!/usr/bin/env bash
# The real emulator window under Xvfb, driven by real key events (xdotool):
#  - keys reach the controls: the readouts of the stepped sticks change, the others do not;
#  - the LCD box of a screenshot equals the headless `png` of the same input, pixel for pixel,
#    on the splash page at start-up and with the USB picture when there is no file tree;
#  - Escape does not close the window;
#  - a held trim key repeats its steps, and the power key saves the changed model;
#  - backslash (the power key) ends the process with status 0;
#  - a timer that cannot be made ends the program with "Couldn't start timer" and status 1.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

cp -r "$repo/filesystem" "$work/filesystem"
# The splash page stays for 25 s, so that the start-up shots show it however slow the machine.
sed -i 's/^splash_delay=.*/splash_delay=250/' "$work/filesystem/voza7d-256/tx.ini"
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" >"$work/emu.log" 2>&1 &
emu_pid=$!

find_window "$emu_pid" "$work/emu.log"

shot() { import -window "$win" "$1" || fail "screenshot failed"; }
# The readout field of input i (1..15 in the first column).
field() { echo "60x15+346+$((5 + 20 * ($1 - 1)))"; }
crop() { convert "$1" -crop "$2" +repage "$3"; }
# both_changed SHOT I...: the readout of each input I in a new screenshot SHOT differs from before.
both_changed() {
  local i out=$1
  shift
  shot "$out"
  for i in "$@"; do
    crop "$work/before.png" "$(field $i)" "$work/b$i.png"
    crop "$out" "$(field $i)" "$work/a$i.png"
    same "$work/b$i.png" "$work/a$i.png" && return 1
  done
  return 0
}

# Start-up: the sticks are centred on the first loop pass, before the first page is drawn; the
# readouts then settle.
printf 'key q 3\nkey w\npng %s\n' "$work/headless.png" | "$emu" --headless --root "$work" >/dev/null 2>&1 \
  || fail "headless run failed"
printf 'png %s\n' "$work/splash.png" | "$emu" --headless --root "$work" >/dev/null 2>&1 \
  || fail "headless run failed"
wait_lcd "$work/splash.png" "the splash page"
wait_until "the readouts to settle at start-up" settled shot "$work/before.png"

size=$(identify -format '%wx%h' "$work/before.png")
[ "$size" = 576x416 ] || fail "window is $size, not 576x416"

xdotool key --delay 60 q q q w
wait_until "the readouts of inputs 2 and 4 to change after their keys" both_changed "$work/after.png" 4 2
shot "$work/after.png"
for i in 2 4; do
  crop "$work/before.png" "$(field $i)" "$work/b$i.png"
  crop "$work/after.png" "$(field $i)" "$work/a$i.png"
  same "$work/b$i.png" "$work/a$i.png" && fail "readout of input $i did not change after its keys"
done
for i in 1 3; do
  crop "$work/before.png" "$(field $i)" "$work/b$i.png"
  crop "$work/after.png" "$(field $i)" "$work/a$i.png"
  same "$work/b$i.png" "$work/a$i.png" || fail "readout of input $i changed without its keys"
done

# The LCD box (256x128 at y 144) against the headless picture of the same input.
crop "$work/after.png" 256x128+0+144 "$work/lcd.png"
same "$work/lcd.png" "$work/headless.png" || fail "the window's LCD differs from the headless png"

# Escape (a navigation key) skips the splash page: once it is gone, the window has taken the key.
xdotool key Escape
wait_lcd_changed "$work/splash.png" "Escape to end the splash page"
kill -0 "$emu_pid" 2>/dev/null || fail "Escape closed the window"
xdotool search --onlyvisible --pid "$emu_pid" >/dev/null || fail "the window vanished after Escape"

# Holding a trim key repeats its steps (the long press runs on the real-time clock): the model
# saved at power-off holds a trim far beyond one step. The key is held until the LCD's bottom rows
# (the trims; above them the timer runs with the throttle) show the trim at its end, where the
# hold stops.
trims() { convert "$1" -crop 256x28+0+100 +repage "$2"; }
trims_are() {
  lcd_shot "$work/poll.png" && trims "$work/poll.png" "$work/poll_trims.png" && same "$work/poll_trims.png" "$1"
}
headless "$work/trim_end.png" "key q 3\nkey w\nkey Escape\nwait 400\ndown R\nwait 3000\nup R"
trims "$work/trim_end.png" "$work/trim_end_trims.png"
xdotool keydown shift+r
wait_until "the held trim to reach its end on the LCD" trims_are "$work/trim_end_trims.png"
xdotool keyup shift+r

xdotool key backslash
wait_until "the power key to end the process" ended "$emu_pid"
wait "$emu_pid"
status=$?
emu_pid=
[ "$status" -eq 0 ] || fail "exit status $status after the power key: $(cat "$work/emu.log")"
trim=$(awk '/^\[trim1\]/ {t = 1; next} /^\[/ {t = 0} t && /^value=/ {split(substr($0, 7), v, ","); print v[1]}' \
  "$work/filesystem/voza7d-256/models/model1.ini")
[ -n "$trim" ] && [ "$trim" -ge 30 ] || fail "held trim key gave trim value '${trim}' (want 30 or more)"
# USB mode (no file tree): the LCD shows the USB picture; the window shows what the headless
# runner draws, pixel for pixel.
mkdir -p "$work/usb"
"$emu" --root "$work/usb" >"$work/usb.log" 2>&1 &
emu_pid=$!
find_window "$emu_pid" "$work/usb.log"
printf 'wait 500\npng %s\n' "$work/usb_headless.png" | "$emu" --headless --root "$work/usb" >/dev/null 2>&1 \
  || fail "headless USB-mode run failed"
wait_lcd "$work/usb_headless.png" "the USB picture"
shot "$work/usb.png"
crop "$work/usb.png" 256x128+0+144 "$work/usb_lcd.png"
same "$work/usb_lcd.png" "$work/usb_headless.png" || fail "the USB picture differs between window and headless"
same "$work/usb_lcd.png" "$work/lcd.png" && fail "the USB picture is missing from the window"
xdotool key apostrophe
wait_until "the apostrophe power key to end the process in USB mode" ended "$emu_pid"
wait "$emu_pid"
status=$?
emu_pid=
[ "$status" -eq 0 ] || fail "exit status $status after the apostrophe power key in USB mode"

# When the timer cannot be made (here: no file descriptors left for it) the program says so.
# Close every descriptor above 2 that the caller passed down, so that exactly one stays free.
msg=$(for fd in /proc/$BASHPID/fd/*; do n=${fd##*/}; [ "$n" -gt 2 ] && eval "exec $n>&-"; done
      ulimit -n 4; "$emu" --root "$work" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "exit status $status when the timer cannot start"
[ "$msg" = "Couldn't start timer" ] || fail "said '$msg' when the timer cannot start"
echo "window test passed"
