#!/usr/bin/env bash
# Keys in the real window under Xvfb when it has no keyboard focus (no window manager, nobody calls
# windowfocus), and when the focus moves away while a key is held:
#  - keys sent to the unfocused window walk the menus, each press acting once: the LCD box equals
#    the headless png of the same keys, pixel for pixel;
#  - with Down held, the focus moves to another window, which also takes Down's key-up; Enter then
#    still opens the main menu and Escape still closes it.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

cp -r "$repo/filesystem" "$work/filesystem"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$work/filesystem/voza7d-256/tx.ini"
export ASAN_OPTIONS=detect_leaks=0

start_emu() {
  "$emu" --root "$work" >"$work/emu.log" 2>&1 &
  emu_pid=$!
  wait_window "$emu_pid" "$work/emu.log"
  xdotool mousemove --window "$win" 300 60 # keys go to the window under the pointer
  keys_script=
}

# No focus at all: Enter, Enter, Down, Down, Escape, Enter from the main page.
start_emu
[ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] && fail "the window has the focus; this test needs it unfocused"
keys_seen Return Return Down Down Escape Return
lcd_shot "$work/walk.png"
headless "$work/walk_headless.png" \
  'key Return\nwait 400\nkey Return\nwait 400\nkey Down\nwait 400\nkey Down\nwait 400\nkey Escape\nwait 400\nkey Return'
same "$work/walk.png" "$work/walk_headless.png" || fail "unfocused keys: the LCD differs from the headless walk"
headless "$work/main.png" ''
same "$work/walk.png" "$work/main.png" && fail "unfocused keys did not leave the main page"
kill "$emu_pid"
wait "$emu_pid" 2>/dev/null
emu_pid=

# Focus moves away while Down is held: the other window gets the focus and Down's key-up.
start_emu
xlogo -geometry 100x100+800+600 >/dev/null 2>&1 &
other_pid=$!
other=
poll eval 'other=$(xdotool search --onlyvisible --class xlogo 2>/dev/null | head -n 1); [ -n "$other" ]' ||
  fail "the other window did not appear"
xdotool windowfocus --sync "$win" || fail "cannot focus the window"
xdotool keydown Down
sleep 0.3 # held for a while
xdotool windowfocus --sync "$other" || fail "cannot focus the other window"
xdotool keyup Down
# Back to no focus: keys go to the window under the pointer again.
root=$(xwininfo -root | awk '/Window id/ {print $4}')
xdotool windowfocus --sync "$root" || fail "cannot focus the root window"
xdotool mousemove --window "$win" 300 60
headless "$work/menu_headless.png" 'key Return'
xdotool key Return
wait_lcd "$work/menu_headless.png" "the main menu, opened by Enter after the lost key-up"
lcd_shot "$work/menu.png"
same "$work/menu.png" "$work/menu_headless.png" || fail "Enter after the lost key-up did not open the main menu"
xdotool key Escape
wait_lcd "$work/main.png" "the main page, back by Escape after the lost key-up"
lcd_shot "$work/back.png"
same "$work/back.png" "$work/main.png" || fail "Escape after the lost key-up did not close the main menu"
kill -0 "$emu_pid" 2>/dev/null || fail "the window closed: $(cat "$work/emu.log")"
echo "unfocused keys test passed"
