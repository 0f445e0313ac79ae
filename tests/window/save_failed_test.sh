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
export ASAN_OPTIONS=detect_leaks=0
"$emu" --root "$work" >"$work/out.log" 2>"$work/err.log" &
emu_pid=$!
find_window "$emu_pid" "$work/err.log"
sleep 0.5

xdotool key --delay 100 shift+r
sleep 0.3
xdotool key backslash

# The message window: a second visible window of the process, titled "Save failed".
box=
for _ in $(seq 400); do
  box=$(xdotool search --onlyvisible --name '^Save failed$' 2>/dev/null | head -n 1)
  [ -n "$box" ] && break
  kill -0 "$emu_pid" 2>/dev/null || break
  sleep 0.025
done
[ -n "$box" ] || fail "no message window after the failed save; stderr: $(cat "$work/err.log")"
xdotool search --onlyvisible --pid "$emu_pid" | grep -qx "$box" || fail "the message window is not the emulator's"
sleep 0.3
kill -0 "$emu_pid" 2>/dev/null || fail "the process ended while the message was shown"

# Return dismisses it (and any further one, e.g. for a second file); then the process ends.
for _ in $(seq 10); do
  box=$(xdotool search --onlyvisible --name '^Save failed$' 2>/dev/null | head -n 1)
  [ -z "$box" ] && break
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  sleep 0.3
done
for _ in $(seq 200); do kill -0 "$emu_pid" 2>/dev/null || break; sleep 0.025; done
kill -0 "$emu_pid" 2>/dev/null && fail "the process did not end after the message was dismissed"
wait "$emu_pid"
status=$?
emu_pid=
[ "$status" -eq 1 ] || fail "exit status $status after the failed save (want 1)"
grep -qE '^cannot save .*models/model1\.ini: .+$' "$work/err.log" \
  || fail "standard error lacks the 'cannot save' line: $(cat "$work/err.log")"
[ -e "$tree/models" ] && fail "the models folder was made again"
echo "save failed test passed"
