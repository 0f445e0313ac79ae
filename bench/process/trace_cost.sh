#!/usr/bin/env bash
# What tracing every mixer pass costs the headless runner: four emulated hours with the bundled tree,
# without --trace, with --trace of all 16 channels (2880000 rows, about 140 MB) to /dev/null (the
# cost of the rows themselves) and to a file (adding what the file system costs); the median wall
# time of nine runs each.
set -euo pipefail
emu=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait 14400000\n' >"$work/wait.script"
median() { # median ARGS...: the median wall time of five runs, in seconds
  for _ in 1 2 3 4 5 6 7 8 9; do
    rm -f "$work/trace.csv" # not timed: truncating the last run's file would be
    { TIMEFORMAT='%R'; time "$emu" --headless --root "$repo" --script "$work/wait.script" "$@" >/dev/null; } 2>&1
  done | sort -n | sed -n 5p
}
plain=$(median)
null=$(median --trace /dev/null)
file=$(median --trace "$work/trace.csv")
rows=$(($(wc -l <"$work/trace.csv") - 1))
awk -v p="$plain" -v n="$null" -v f="$file" -v r="$rows" 'BEGIN {
  printf "headless runner, four emulated hours: %.3f s; with --trace (%d rows) to /dev/null %.3f s (%+.1f %%), to a file %.3f s (%+.1f %%)\n",
    p, r, n, (n - p) / p * 100, f, (f - p) / p * 100 }'
