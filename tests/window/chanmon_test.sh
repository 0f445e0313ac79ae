#!/usr/bin/env bash
# The channel monitor in the real window under Xvfb (real key events): Enter opens the main menu,
# Down and Enter the transmitter menu, Down and Enter the channel monitor; then the aileron stick
# (RIGHT_H, key r) goes three steps right and Right switches to the stick input view. Each view's
# LCD box equals the headless png of the same keys, pixel for pixel, and the stick's move shows.
# The window runs with a noise profile (--rf-noise), which it takes like the headless runner.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

# Without the splash time the main page comes at once, so the walk does not race the clock.
cp -r "$repo/filesystem" "$work/filesystem"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$work/filesystem/voza7d-256/tx.ini"
printf '20 25\n60 12\n' >"$work/peaks.noise"
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" --rf-noise "$work/peaks.noise" >"$work/emu.log" 2>&1 &
emu_pid=$!

find_window "$emu_pid" "$work/emu.log"

walk='key Return\nwait 400\nkey Down\nwait 400\nkey Return\nwait 400\nkey Down\nwait 400\nkey Return\nwait 400'
keys_seen Return Down Return Down Return
lcd_shot "$work/still.png"
keys_seen r r r
lcd_shot "$work/moved.png"
headless "$work/moved_headless.png" "$walk\nkey r 3"
same "$work/moved.png" "$work/moved_headless.png" ||
  fail "the mixer output view differs between window and headless"
same "$work/moved.png" "$work/still.png" && fail "the stick's move does not show"
keys_seen Right
lcd_shot "$work/sticks.png"
headless "$work/sticks_headless.png" "$walk\nkey r 3\nwait 400\nkey Right"
same "$work/sticks.png" "$work/sticks_headless.png" ||
  fail "the stick input view differs between window and headless"
same "$work/sticks.png" "$work/moved.png" && fail "Right did not switch to the stick input view"
echo "channel monitor window test passed"
