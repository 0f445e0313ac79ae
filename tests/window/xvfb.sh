# Sourced by the window tests and the window benchmark.
# start_xvfb DIR: starts Xvfb on a display number it picks itself (so parallel runs never race
# for one) and without the reset after its last client leaves (a new client could not connect
# during it), sets xvfb_pid and exports DISPLAY; its files go to DIR. Fails when it does not start.
start_xvfb() {
  local dir=$1
  : >"$dir/xvfb.display"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$dir/xvfb.display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local deadline=$((SECONDS + 30)) # a loaded machine may take its time
  until [ -s "$dir/xvfb.display" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.025
  done
  export DISPLAY=":$(head -n 1 "$dir/xvfb.display" | tr -d '[:space:]')"
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.025
  done
}

# wait_window PID LOG: waits for the window of process PID (into $win), leaving the keyboard focus
# where it is (nowhere: keys go to the window under the pointer); on failure calls fail with the
# process's LOG.
wait_window() {
  local deadline=$((SECONDS + 30)) # a loaded machine may take its time
  win=
  until win=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1) && [ -n "$win" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no window appeared: $(cat "$2")"
    sleep 0.025
  done
}

# find_window PID LOG: wait_window, then gives the window the keyboard focus.
find_window() {
  wait_window "$@"
  xdotool windowfocus --sync "$win" || fail "cannot focus the window"
}
