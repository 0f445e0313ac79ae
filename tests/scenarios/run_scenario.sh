#!/usr/bin/env bash
# Runs one headless scenario and compares what it printed with NAME.out beside NAME.script.
#
# The run happens in a fresh temporary directory holding a copy of the bundled file tree (or of
# the tree named by a "# tree: DIR" line, DIR relative to tests/, that stands for filesystem/ and
# so holds voza7d-256/), with the files of an optional "# overlay: DIR" tree copied over it and
# the paths of "# remove: PATH" lines (inside the tree) deleted from it.
# The compared text is the standard output, then "--- stderr" and the standard error when there
# was any, then "--- exit N" when the status was not 0, then for each "# file: PATH" line of the
# script (PATH inside the tree) "--- file PATH" and the file's content, or "--- missing PATH".
# With REBASELINE=1 the .out file is rewritten instead; review the diff before committing it.
set -uo pipefail
emu=$(realpath "$1") script=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
tests=$(dirname "$here")
repo=$(dirname "$tests")
expected=${script%.script}.out

tree=$repo/filesystem
t=$(grep -m1 '^# tree: ' "$script" | sed 's/^# tree: //') || true
[ -n "${t:-}" ] && tree=$tests/$t

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$tree" "$work/filesystem"
# "# overlay: DIR" (relative to tests/, holding voza7d-256/) copies its files over the tree.
o=$(grep -m1 '^# overlay: ' "$script" | sed 's/^# overlay: //') || true
[ -n "${o:-}" ] && cp -r "$tests/$o/." "$work/filesystem/"
# "# remove: PATH" lines (PATH inside the tree) delete files or folders from the copied tree.
grep '^# remove: ' "$script" | sed 's/^# remove: //' | while read -r f; do
  rm -rf "$work/filesystem/voza7d-256/$f"
done
(cd "$work" && "$emu" --headless --script "$script" >"$work/stdout" 2>"$work/stderr")
status=$?

{
  cat "$work/stdout"
  if [ -s "$work/stderr" ]; then echo "--- stderr"; cat "$work/stderr"; fi
  [ $status -ne 0 ] && echo "--- exit $status"
  grep '^# file: ' "$script" | sed 's/^# file: //' | while read -r f; do
    if [ -f "$work/filesystem/voza7d-256/$f" ]; then
      echo "--- file $f"
      cat "$work/filesystem/voza7d-256/$f"
    else
      echo "--- missing $f"
    fi
  done
} >"$work/actual"

if [ "${REBASELINE:-0}" = 1 ]; then
  cp "$work/actual" "$expected"
  echo "rebaselined $expected"
  exit 0
fi
if [ ! -f "$expected" ]; then
  echo "no expected output $expected (run with REBASELINE=1 to create it)"
  cat "$work/actual"
  exit 1
fi
diff -u "$expected" "$work/actual"
