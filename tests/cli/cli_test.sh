#!/usr/bin/env bash
# The command line: --help, --version, bad options, a missing script, a missing start directory,
# the window without a display.
set -uo pipefail
emu=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

out=$("$emu" --version) || fail "--version failed"
[ "$out" = "emu_voza7d-256-v5.0.0-2019-08-26" ] || fail "--version printed '$out'"

"$emu" --help >help.txt || fail "--help failed"
grep -q -- '--headless' help.txt || fail "--help does not mention --headless"
grep -q -- '--root DIR' help.txt || fail "--help does not mention --root"

expect() { # expect STATUS PATTERN COMMAND...
  local want=$1 pattern=$2
  shift 2
  "$@" >out.txt 2>err.txt </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || fail "'$*' exited $got, not $want: $(cat err.txt)"
  grep -q -- "$pattern" err.txt || fail "'$*' said '$(cat err.txt)', not '$pattern'"
}
expect 2 "unknown option '--frobnicate'" "$emu" --frobnicate
expect 2 "option '--root' needs a value" "$emu" --headless --root
expect 2 "--script needs --headless" "$emu" --script x
expect 1 "cannot open the script 'nope.txt'" "$emu" --headless --script nope.txt
expect 1 "cannot enter 'no/such/dir'" "$emu" --headless --root no/such/dir --script /dev/null
expect 1 "use --headless" env -u DISPLAY "$emu"
expect 1 "cannot open the display ':97'; use --headless" env DISPLAY=:97 "$emu"

# Without the file tree the transmitter waits in USB mode for the power key.
printf 'wait 300\ntime\nkey \\\ntime\n' | "$emu" --headless >out.txt 2>err.txt
status=$?
[ $status -eq 0 ] || fail "USB mode run exited $status"
[ "$(cat out.txt)" = "time: 300" ] || fail "USB mode printed '$(cat out.txt)'"
grep -q "starts in USB mode" err.txt || fail "no warning about the missing tree"
echo "command line test passed"
