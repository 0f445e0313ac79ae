#!/usr/bin/env bash
# Runs one fuzz target over a copy of its seed corpus (the seeds stay untouched). On a finding the
# failing inputs are kept in findings/NAME/ beside the target and the log's end is shown.
#   run_one.sh TARGET CORPUS SECONDS   search for new inputs for SECONDS (make fuzz)
#   run_one.sh TARGET CORPUS runs=N    replay the corpus, then N inputs mutated with a fixed seed:
#                                      the same inputs every time (make test)
set -euo pipefail
target=$(realpath "$1") corpus=$2 budget=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus/"
cd "$work"
case $budget in
  runs=*) limits=(-runs="${budget#runs=}" -seed=1) ;;
  *) limits=(-max_total_time="$budget") ;;
esac
"$target" "${limits[@]}" -rss_limit_mb=2048 -print_final_stats=0 corpus 2>fuzz.log || {
  tail -n 60 fuzz.log
  kept=$(dirname "$target")/findings/$(basename "$target")
  for f in crash-* leak-* timeout-* oom-* slow-unit-*; do
    [ -e "$f" ] || continue
    mkdir -p "$kept"
    cp "$f" "$kept/"
    echo "finding kept: $kept/$f"
  done
  exit 1
}
