#!/usr/bin/env bash
# Runs one fuzz target for SECONDS over a copy of its seed corpus (the seeds stay untouched).
set -euo pipefail
target=$1 corpus=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus/"
cd "$work"
"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 corpus 2>fuzz.log || {
  tail -n 60 fuzz.log
  exit 1
}
