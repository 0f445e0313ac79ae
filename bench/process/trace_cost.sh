#!/usr/bin/env bash
# What tracing every mixer pass costs the headless runner: four emulated hours with the bundled tree,
# without --trace, with --trace of all 16 channels (2880000 rows, about 140 MB) to /dev/null (the
# cost of the rows themselves) and to a file (adding what the file system costs).
#
# The machine's neighbours change its speed by more than the cost, and slowly: the three runs go
# one after the other in each of ROUNDS rounds (their order turning from round to round), and the
# cost is the median of the rounds' own ratios, which a load lasting a round cancels out. The
# medians and minimums of the plain wall times show how steady the rounds were.
set -euo pipefail
emu=$(realpath "$1")
rounds=${ROUNDS:-11}
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait 14400000\n' >"$work/wait.script"
run() { # run KIND: one timed run, its wall time in seconds
  local args=()
  case $1 in
    null) args=(--trace /dev/null) ;;
    file)
      rm -f "$work/trace.csv" # not timed: truncating the last run's file would be
      args=(--trace "$work/trace.csv")
      ;;
  esac
  { TIMEFORMAT='%R'; time "$emu" --headless --root "$repo" --script "$work/wait.script" "${args[@]}" >/dev/null; } 2>&1
}
kinds=(plain null file)
for ((r = 0; r < rounds; r++)); do
  declare -A t=()
  for ((i = 0; i < 3; i++)); do
    k=${kinds[$(((r + i) % 3))]}
    t[$k]=$(run "$k")
  done
  echo "${t[plain]} ${t[null]} ${t[file]}"
  unset t
done >"$work/rounds.txt"
rows=$(($(wc -l <"$work/trace.csv") - 1))
awk -v r="$rows" -v n="$rounds" '
  function median(a, k,   i, j, x) { # sorts a[1..k] in place
    for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  { p[NR] = $1; rn[NR] = $2 / $1; rf[NR] = $3 / $1 }
  END {
    cn = (median(rn, NR) - 1) * 100; cf = (median(rf, NR) - 1) * 100
    lo = median(p, NR); min = p[1]; max = p[NR]
    printf "headless runner, four emulated hours: median %.3f s (%.3f to %.3f s over %d rounds); with --trace (%d rows), median of the rounds: to /dev/null %+.1f %%, to a file %+.1f %%\n",
      lo, min, max, n, r, cn, cf
  }' "$work/rounds.txt"
