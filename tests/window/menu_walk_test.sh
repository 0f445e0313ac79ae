#!/usr/bin/env bash
# A short menu walk in the real window under Xvfb (real key events): after the start-up page, Enter
# opens the main menu, Enter the model menu, Down moves to its second row, and Exit and Enter come
# back to it. The window's LCD box equals the headless png of the same keys, pixel for pixel, at the
# main menu and at the end.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

# Without the splash time the main page comes at once, so the walk does not race the clock.
cp -r "$repo/filesystem" "$work/filesystem"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$work/filesystem/voza7d-256/tx.ini"
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" >"$work/emu.log" 2>&1 &
emu_pid=$!

find_window "$emu_pid" "$work/emu.log"

keys_seen Return
lcd_shot "$work/menu.png"
headless "$work/menu_headless.png" 'key Return'
same "$work/menu.png" "$work/menu_headless.png" || fail "the main menu differs between window and headless"

keys_seen Return Down Escape Return
lcd_shot "$work/walk.png"
headless "$work/walk_headless.png" 'key Return\nwait 400\nkey Return\nwait 400\nkey Down\nwait 400\nkey Escape\nwait 400\nkey Return'
same "$work/walk.png" "$work/walk_headless.png" || fail "the model menu differs between window and headless"
same "$work/walk.png" "$work/menu.png" && fail "the walk did not leave the main menu"
echo "menu walk test passed"
