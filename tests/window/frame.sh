# Sourced by the window tests: the frame they share (it brings xvfb.sh too).
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# The frame every window test shares: a work directory ($work) removed at exit, with the emulator,
# a second window ($emu_pid, $other_pid) and Xvfb stopped; fail (KEEP=DIR keeps the work
# directory); Xvfb started. Then, for comparing the LCD: same A B (exit 0 when the pictures are
# equal), lcd_shot FILE (the window's LCD box, 256x128 at y 144; needs $win) and headless FILE
# LINES (the headless png after the script lines; needs $emu).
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
lcd_shot() {
  import -window "$win" "$work/shot.png" || fail "screenshot failed"
  convert "$work/shot.png" -crop 256x128+0+144 +repage "$1"
}
headless() {
  printf '%b\nwait 300\npng %s\n' "$2" "$1" | "$emu" --headless --root "$work" >/dev/null 2>&1 \
    || fail "headless run failed"
}
