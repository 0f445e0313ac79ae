#!/usr/bin/env bash
# The walk to the mixer list in the real window under Xvfb (real key events): Enter opens the main
# menu, Enter the model menu, Down and Enter the mixer list of the bundled trainer, and Down walks
# its buttons. The window's LCD box equals the headless png of the same keys, pixel for pixel.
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

keys_seen Return Return Down Return Down Down Down
lcd_shot "$work/mixer.png"
headless "$work/mixer_headless.png" \
  'key Return\nwait 400\nkey Return\nwait 400\nkey Down\nwait 400\nkey Return\nwait 400\nkey Down 3'
same "$work/mixer.png" "$work/mixer_headless.png" || fail "the mixer list differs between window and headless"
headless "$work/menu_headless.png" 'key Return\nwait 400\nkey Return\nwait 400\nkey Down'
same "$work/mixer.png" "$work/menu_headless.png" && fail "the walk did not reach the mixer list"
echo "mixer walk test passed"
