#!/usr/bin/env bash
# Runs every fuzz target of a build for SECONDS each.
set -euo pipefail
build=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
for t in "$build"/fuzz/*_fuzz; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  echo "fuzz: $name for ${seconds}s"
  bash "$here/run_one.sh" "$t" "$here/corpus/$name" "$seconds"
done
# The seeded key walk over every page, with further seeds, for the same time.
bash "$here/page_walk.sh" "$build" "$seconds"
