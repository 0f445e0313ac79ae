#!/usr/bin/env bash
# The page walk (tests/firmware/pages/page_walk_test.cpp) over many seeds with longer walks, for a
# set time: every page and model per seed, seeds 2, 3, ... (make test walks seed 1). A failing walk
# is printed with the command that repeats it.
#   page_walk.sh BUILD SECONDS     (QV_WALK_SECONDS: each walk's length, default 60; JOBS: default 3)
set -euo pipefail
build=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
test=$(realpath "$build/tests/page_walk_test")
export QV_SOURCE_DIR=$(cd "$here/.." && pwd) QV_WALK_SECONDS=${QV_WALK_SECONDS:-60}
cases=$("$test" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
end=$((SECONDS + seconds)) seed=2 failed=0
while [ $SECONDS -lt $end ] && [ $failed -eq 0 ]; do
  echo "page walk: seed $seed, ${QV_WALK_SECONDS}s walks"
  export QV_WALK_SEED=$seed
  xargs -P "${JOBS:-3}" -I{} sh -c '"$0" --gtest_filter="$1" >"$2/$(echo "$1" | tr / _).log" 2>&1 ||
    echo "$1"' "$test" {} "$log" <<<"$cases" >"$log/failed"
  while read -r name; do
    failed=1
    tail -n 30 "$log/$(echo "$name" | tr / _).log"
    echo "failed: QV_SOURCE_DIR=$QV_SOURCE_DIR QV_WALK_SEED=$seed QV_WALK_SECONDS=$QV_WALK_SECONDS $test --gtest_filter='$name'"
  done <"$log/failed"
  seed=$((seed + 1))
done
exit $failed
