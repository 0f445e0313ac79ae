#!/usr/bin/env bash
# A save that fails, in the real window under Xvfb: the tree's models/ folder is gone, a trim press
# changes the model, and the power key saves it. A message window naming the model file comes up,
# Return dismisses it, the process ends with status 1 and standard error holds
# `cannot save FILE: REASON`.
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/frame.sh"
window_test_begin

cp -r "$repo/filesystem" "$work/filesystem"
tree="$work/filesystem/voza7d-256"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$tree/tx.ini"
rm -r "$tree/models"
mkdir "$work/ref" && cp -r "$work/filesystem" "$work/ref/filesystem" # the pictures awaited
headless_root=$work/ref
headless "$work/main.png" ""
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" >"$work/out.log" 2>"$work/err.log" &
emu_pid=$!
find_window "$emu_pid" "$work/err.log"
wait_lcd "$work/main.png" "the main page"

# Nothing on the screen shows the trim step; a model without a file is saved at power-off even
# when the firmware sees the power key first.
xdotool key shift+r
xdotool key backslash

# The message window: a second visible window of the process, titled "Save failed".
box=
poll eval 'box=$(named_window "Save failed"); [ -n "$box" ] || ended "$emu_pid"'
[ -n "$box" ] || fail "no message window after the failed save; stderr: $(cat "$work/err.log")"
xdotool search --onlyvisible --pid "$emu_pid" | grep -qx "$box" || fail "the message window is not the emulator's"
sleep 0.3
kill -0 "$emu_pid" 2>/dev/null || fail "the process ended while the message was shown"

# Return dismisses it (and any further one, e.g. for a second file); then the process ends. A
# Return goes out only while a message shows, and again if it still shows after 2 s.
for _ in $(seq 10); do
  box=$(named_window "Save failed")
  [ -z "$box" ] && break
  xdotool windowfocus --sync "$box" 2>/dev/null && xdotool key Return
  WAIT_S=2 poll eval 'window_gone "Save failed" || ended "$emu_pid"'
done
poll ended "$emu_pid" || fail "the process did not end after the message was dismissed"
wait "$emu_pid"
status=$?
emu_pid=
[ "$status" -eq 1 ] || fail "exit status $status after the failed save (want 1)"
grep -qE '^cannot save .*models/model1\.ini: .+$' "$work/err.log" \
  || fail "standard error lacks the 'cannot save' line: $(cat "$work/err.log")"
[ -e "$tree/models" ] && fail "the models folder was made again"
echo "save failed test passed"
