#!/usr/bin/env bash
# tools/plot-trace: a trace drawn as a PNG of the asked size with a line of its own colour per
# channel; the README's picture (docs/trace.png, from docs/trace.script) is what the tools make
# now (REBASELINE=1 rewrites it); input that is not a trace.
set -uo pipefail
emu=$(realpath "$1")
tests=$(cd "$(dirname "$0")/.." && pwd)
repo=$(dirname "$tests")
plot=$repo/tools/plot-trace
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/filesystem" "$work/filesystem"
cp -r "$tests/fixtures/trace/." "$work/filesystem/"
cd "$work"

"$emu" --headless --script "$repo/docs/trace.script" >/dev/null 2>run.err || fail "trace run failed: $(cat run.err)"
"$plot" trace.csv trace.png 800x400 "throttle cut (Ch1) and a slowed channel (Ch2)" 2>plot.err ||
  fail "plot-trace failed: $(cat plot.err)"

# The size asked for, and each channel's line drawn in its colour (Ch1 red, Ch2 blue); no third.
pixels() { convert "$1" -format %c histogram:info:- | awk -v c="$2" 'toupper($0) ~ c { n += $1 } END { print n + 0 }'; }
[ "$(identify -format %wx%h trace.png)" = 800x400 ] || fail "size $(identify -format %wx%h trace.png)"
red=$(pixels trace.png '#D62728') blue=$(pixels trace.png '#1F77B4') green=$(pixels trace.png '#2CA02C')
[ "$red" -gt 500 ] || fail "Ch1's line has $red pixels"
[ "$blue" -gt 500 ] || fail "Ch2's line has $blue pixels"
[ "$green" -lt 50 ] || fail "a third line of $green pixels"
"$plot" trace.csv small.png 320x200 || fail "plot-trace 320x200 failed"
[ "$(identify -format %wx%h small.png)" = 320x200 ] || fail "size $(identify -format %wx%h small.png)"

if [ "${REBASELINE:-}" = 1 ]; then
  cp trace.png "$repo/docs/trace.png"
else
  compare -metric AE trace.png "$repo/docs/trace.png" null: 2>ae.txt ||
    fail "docs/trace.png is not what the tools make now ($(cat ae.txt) pixels differ; REBASELINE=1 rewrites it)"
fi

# What is not a trace: status 1 or 2 and a message, no picture.
expect() { # expect STATUS PATTERN ARGS...
  local want=$1 pattern=$2
  shift 2
  rm -f out.png
  "$plot" "$@" >/dev/null 2>err.txt
  local got=$?
  [ "$got" -eq "$want" ] || fail "plot-trace $* exited $got, not $want"
  grep -q -- "$pattern" err.txt || fail "plot-trace $* said '$(cat err.txt)', not '$pattern'"
  [ ! -e out.png ] || fail "plot-trace $* made a picture"
}
printf 'ms,Ch1\n' >empty.csv
printf 'time,a\n1,2\n' >other.csv
expect 2 "usage: plot-trace" trace.csv
expect 2 "usage: plot-trace" trace.csv out.png 800
expect 2 "usage: plot-trace" trace.csv out.png 0x400
expect 1 "cannot read 'none.csv'" none.csv out.png
expect 1 "holds no rows" empty.csv out.png
expect 1 "is not a channel trace" other.csv out.png
echo "plot-trace test passed"
