# Sourced by the window tests: the frame they share (it brings xvfb.sh too).
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# The frame every window test shares: a work directory ($work) removed at exit, with the emulator,
# a second window ($emu_pid, $other_pid) and Xvfb stopped; fail (KEEP=DIR keeps the work
# directory); Xvfb started. Then, for comparing the LCD: same A B (exit 0 when the pictures are
# equal), lcd_shot FILE (the window's LCD box, 256x128 at y 144; needs $win) and headless FILE
# LINES (the headless png after the script lines, in the tree below $headless_root, default $work;
# needs $emu).
# The window runs on the real-time clock, and on a loaded machine it takes its time: a test never
# sleeps for an effect but waits until it shows (wait_until and the helpers below it).
window_test_begin() {
  work=$(mktemp -d)
  xvfb_pid= emu_pid= other_pid=
  trap window_test_cleanup EXIT
  start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}
window_test_cleanup() {
  [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
fail() {
  echo "FAIL: $*"
  [ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"
  exit 1
}
same() { compare -metric AE "$1" "$2" null: 2>/dev/null; }
lcd_shot() { import -window "$win" -crop 256x128+0+144 +repage "$1" || fail "screenshot failed"; }
readouts() { # readouts FILE: the window right of the LCD (inputs and channels)
  import -window "$win" -crop 320x416+256+0 +repage "$1" || fail "screenshot failed"
}
headless() {
  printf '%b\nwait 300\npng %s\n' "$2" "$1" |
    "$emu" --headless --root "${headless_root:-$work}" >/dev/null 2>&1 || fail "headless run failed"
}

# poll CMD...: runs CMD every 50 ms until it succeeds (status 0), or $WAIT_S seconds (default 20)
# have passed (status 1).
poll() {
  local deadline=$((SECONDS + ${WAIT_S:-20}))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
# wait_until WHAT CMD...: poll CMD; when it never succeeds, fails naming WHAT it waited for.
wait_until() {
  local what=$1
  shift
  poll "$@" || fail "waited ${WAIT_S:-20} s for $what"
}
# lcd_is FILE: the window's LCD box equals the picture FILE now.
lcd_is() { lcd_shot "$work/poll.png" && same "$work/poll.png" "$1"; }
lcd_is_not() { lcd_shot "$work/poll.png" && ! same "$work/poll.png" "$1"; }
# wait_lcd FILE WHAT: waits until the window's LCD box equals FILE (the LCD showing WHAT).
wait_lcd() { wait_until "the LCD to show $2" lcd_is "$1"; }
# wait_lcd_changed FILE WHAT: waits until the window's LCD box differs from FILE.
wait_lcd_changed() { wait_until "the LCD to change: $2" lcd_is_not "$1"; }
# changed CAPTURE FILE: the picture that the command CAPTURE writes differs from FILE now.
changed() { "$1" "$work/poll.png" && ! same "$work/poll.png" "$2"; }
# settled CAPTURE FILE: CAPTURE writes FILE, and twice more over the next half second the same
# picture (a process that has taken an input shows its effect within that time unless stalled).
settled() {
  "$1" "$2" || return 1
  local _
  for _ in 1 2; do
    sleep 0.25
    "$1" "$work/settle.png" && same "$work/settle.png" "$2" || return 1
  done
}
# ended PID: the process PID has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }
# named_window NAME: prints the id of a visible window titled NAME (nothing when there is none);
# window_gone NAME: there is none.
named_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
window_gone() { [ -z "$(named_window "$1")" ]; }
# wait_named VAR NAME WHAT: waits until a window titled NAME shows (WHAT opens it); its id into VAR.
wait_named() {
  local name=$2
  wait_until "$3 to open the $name window" eval '[ -n "$(named_window "$name")" ]'
  printf -v "$1" %s "$(named_window "$name")"
}

# The Sticks window (its id in $sticks) of a window run recording into $rec: the left gimbal's box
# is at (20, 30), the right one's at (221, 30), 161 pixels square; the AUX4 slider at (60, 245),
# AUX5 at (60, 275), 161 pixels wide. Pixel p is p * 125 - 10000, the vertical counted from the
# bottom. The toolkit merges a motion with the events that come with it (a release then takes
# the place of the last drag), so a drag goes on only once the recording shows each step.
recorded_value() { grep "^stick $1 " "$rec" | tail -n 1 | cut -d' ' -f3; }
pixel_value() { # pixel_value P: the value of pixel P, P held to the box
  local p=$(($1 < 0 ? 0 : $1 > 160 ? 160 : $1))
  echo $((p * 125 - 10000))
}
sets() { # sets BOX X Y: the inputs that a press at (X, Y) in BOX sets, as NAME VALUE pairs
  case $1 in
  left) echo "RUD $(pixel_value $(($2 - 20))) ELE $(pixel_value $((190 - $3)))" ;;
  right) echo "AIL $(pixel_value $(($2 - 221))) THR $(pixel_value $((190 - $3)))" ;;
  aux4) echo "AUX4 $(pixel_value $(($2 - 60)))" ;;
  aux5) echo "AUX5 $(pixel_value $(($2 - 60)))" ;;
  esac
}
recorded_at() { # recorded_at NAME VALUE...: the recording's last value of each NAME is its VALUE
  while [ $# -ge 2 ]; do
    [ "$(recorded_value "$1")" = "$2" ] || return 1
    shift 2
  done
}
drag() { # drag BOX X0 Y0 X Y...: press at the first point, move through the others, release
  local box=$1
  shift
  xdotool mousemove --window "$sticks" "$1" "$2"
  xdotool mousedown 1
  while :; do
    wait_until "the recording to show the drag in the $box box at ($1, $2)" recorded_at $(sets "$box" "$1" "$2")
    shift 2
    [ $# -ge 2 ] || break
    xdotool mousemove --window "$sticks" "$1" "$2"
  done
  xdotool mouseup 1
}

# keys_seen KEY...: presses the keys in the window one at a time. After each it waits until the
# LCD equals the headless png after the same keys so far ($keys_script: the keys 400 ms apart from
# the first call on; it starts at the main page), so that a key goes out only once the one before
# has acted. KEY is the xdotool name, or XDOTOOL=HEADLESS where the two names differ. Every key
# must change the LCD: otherwise its effect could not be told from no effect.
# A key pressed again after its release, before the firmware has scanned the buttons once
# between, merges with the press before (the scan sees it held throughout): nothing on the screen
# tells when that scan was, so the same key twice in a row waits a little after its effect.
# The LCD shows a key's effect at its press; its release reaches the firmware at a later button
# scan, which nothing on screen shows. A key sent before that scan would be seen together with the
# last one (or, for the same key, as one long press): leave the firmware time for the scan.
repeat_gap() { [ -n "${last_key:-}" ] && sleep 0.3; last_key=$1; }
keys_script=
keys_seen() {
  local k x h
  if [ -z "$keys_script" ]; then
    headless "$work/keys_shown.png" ""
    wait_lcd "$work/keys_shown.png" "the main page"
  fi
  for k in "$@"; do
    x=${k%%=*} h=${k#*=}
    [ -n "$keys_script" ] && keys_script+='\nwait 400\n'
    keys_script+="key $h"
    headless "$work/keys_next.png" "$keys_script"
    same "$work/keys_next.png" "$work/keys_shown.png" &&
      fail "key $h leaves the LCD as it was: its effect cannot be awaited"
    repeat_gap "$x"
    xdotool key "$x"
    wait_lcd "$work/keys_next.png" "the effect of key $h (the headless png after: $keys_script)"
    mv "$work/keys_next.png" "$work/keys_shown.png"
  done
}
