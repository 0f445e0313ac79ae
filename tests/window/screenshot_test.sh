#!/usr/bin/env bash
# F12 under Xvfb: each press writes the next screenshot-N.png into the start directory, equal to
# the headless `png` of the same screen, and the title bar names it for two seconds. The window's
# --trace writes a row per mixer pass while it runs.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

cp -r "$repo/filesystem" "$work/filesystem"
export ASAN_OPTIONS=detect_leaks=0
touch "$work/screenshot-2.png" # taken: the second press goes on to 3
"$emu" --root "$work" --trace "$work/window.csv" >"$work/emu.log" 2>&1 &
emu_pid=$!
find_window "$emu_pid" "$work/emu.log"

titled() { [ "$(xdotool getwindowname "$win")" = "$1" ]; }

headless "$work/headless.png" ""
poll eval 'lcd_shot "$work/lcd.png"; same "$work/lcd.png" "$work/headless.png"' || fail "the main page did not show"
xdotool key F12
poll test -f "$work/screenshot-1.png" || fail "F12 wrote no screenshot-1.png: $(ls "$work"; cat "$work/emu.log")"
poll titled "Screenshot saved: screenshot-1.png" || fail "title bar: '$(xdotool getwindowname "$win")'"
same "$work/screenshot-1.png" "$work/headless.png" || fail "screenshot-1.png differs from the headless png"
[ "$(identify -format %wx%h "$work/screenshot-1.png")" = 256x128 ] || fail "screenshot size"

# A screen of its own: the main menu.
headless "$work/menu.png" "key Return"
xdotool key Return
poll eval 'lcd_shot "$work/lcd.png"; same "$work/lcd.png" "$work/menu.png"' || fail "the menu did not show"
xdotool key F12
poll test -f "$work/screenshot-3.png" || fail "the second F12 wrote no screenshot-3.png: $(ls "$work")"
same "$work/screenshot-3.png" "$work/menu.png" || fail "screenshot-3.png differs from the headless png of the menu"
same "$work/screenshot-3.png" "$work/screenshot-1.png" && fail "both screenshots show the same screen"
[ -s "$work/screenshot-2.png" ] && fail "screenshot-2.png was overwritten"

poll titled "Screenshot saved: screenshot-3.png" || fail "title bar: '$(xdotool getwindowname "$win")'"
poll eval '! titled "Screenshot saved: screenshot-3.png"' || fail "the title still names the screenshot"
kill -0 "$emu_pid" 2>/dev/null || fail "the emulator ended"

# The trace: the header, then a row per mixer pass on the real-time clock (passes every 5 ms; a
# late one runs when its tick comes, those of the start-up catch-up 1 ms apart, and after a stall
# of the machine the clock drops ticks).
[ "$(head -n 1 "$work/window.csv")" = "ms,Ch1,Ch2,Ch3,Ch4,Ch5,Ch6,Ch7,Ch8,Ch9,Ch10,Ch11,Ch12,Ch13,Ch14,Ch15,Ch16" ] ||
  fail "window trace header: $(head -n 1 "$work/window.csv")"
check=$(awk -F, 'NR == 1 { next } NF != 17 { print "row " NR ": " $0; exit }
  NR > 2 && $1 < p { print "row " NR ": time " $1 " after " p; exit }
  NR == 2 { first = $1 } { p = $1; rows++ }
  END { if (rows < 200 || rows > (p - first) / 5 + 50) print rows " rows in " p - first " ms" }' "$work/window.csv")
[ -z "$check" ] || fail "window trace: $check"
echo "screenshot test passed"
