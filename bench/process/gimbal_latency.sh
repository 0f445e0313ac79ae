#!/usr/bin/env bash
# Time from a drag in the Sticks window to the channel readouts showing it, under Xvfb: after
# each move of the pointer (the right gimbal, from one position to another) the window is dumped
# with xwd as fast as it goes, and the time to the first dump whose channel rows (y 331..415)
# differ from before the move is taken. Prints the median and the largest of 20 moves; each figure
# includes the X server's delivery and one dump (a few ms).
set -uo pipefail
emu=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$repo/tests/window/xvfb.sh"
work=$(mktemp -d)
xvfb_pid= emu_pid=
trap '[ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid"; rm -rf "$work"' EXIT
fail() { echo "gimbal latency: $*" >&2; exit 1; }
start_xvfb "$work" || fail "Xvfb did not start"
cp -r "$repo/filesystem" "$work/filesystem"
sed -i 's/^splash_delay=.*/splash_delay=0/' "$work/filesystem/voza7d-256/tx.ini"
ASAN_OPTIONS=detect_leaks=0 "$emu" --root "$work" >"$work/emu.log" 2>&1 &
emu_pid=$!
find_window "$emu_pid" "$work/emu.log"
sleep 0.5
xdotool key F5
sticks=
for _ in $(seq 200); do
  sticks=$(xdotool search --onlyvisible --name '^Sticks$' 2>/dev/null | head -n 1)
  [ -n "$sticks" ] && break
  sleep 0.025
done
[ -n "$sticks" ] || fail "no Sticks window"
rows=$(((416 - 331) * 576 * 4))
channel_rows() { xwd -id "$win" -silent | tail -c "$rows"; }
xdotool mousemove --window "$sticks" 301 110 mousedown 1
sleep 0.3
for i in $(seq 20); do
  channel_rows >"$work/before"
  x=$((240 + (i % 2) * 100)) # the right gimbal, alternately left and right of its centre
  xdotool mousemove --window "$sticks" "$x" $((50 + i * 5))
  t0=$(date +%s%N)
  for _ in $(seq 200); do
    channel_rows >"$work/now"
    cmp -s "$work/before" "$work/now" || break
  done
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
  sleep 0.2
done >"$work/ms"
xdotool mouseup 1
sort -n "$work/ms" | awk '{ v[NR] = $1 } END { printf "gimbal drag to channel readouts: median %d ms, largest %d ms of %d moves\n", v[int((NR + 1) / 2)], v[NR], NR }'
