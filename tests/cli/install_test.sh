#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program, the default tree, the man page and the
# desktop entry land in place. The installed program started from an empty directory copies the
# tree once to $XDG_DATA_HOME/quorvanta (default ~/.local/share/quorvanta) and runs a script on it;
# --root and a tree in the current directory still win; a copy that cannot be made is reported.
set -uo pipefail
build=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
unset XDG_DATA_HOME

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "install failed: $(cat "$work/install.log")"
emu=$work/prefix/bin/emu_voza7d
shipped=$work/prefix/share/quorvanta/filesystem/voza7d-256
for f in bin/emu_voza7d share/quorvanta/filesystem/voza7d-256/tx.ini share/quorvanta/filesystem/voza7d-256/models/model1.ini \
  share/man/man1/emu_voza7d.1 share/applications/quorvanta.desktop; do
  [ -f "$work/prefix/$f" ] || fail "not installed: $f"
done
diff -r "$repo/filesystem/voza7d-256" "$shipped" >/dev/null || fail "the installed tree differs from filesystem/voza7d-256"
man -l "$work/prefix/share/man/man1/emu_voza7d.1" 2>/dev/null | grep -q -- '--trace FILE' ||
  fail "the man page does not list the options"
grep -q '^Exec=emu_voza7d$' "$work/prefix/share/applications/quorvanta.desktop" || fail "desktop entry"

# The screen a run on the bundled tree shows, to compare with.
printf 'wait 300\nlcd\n' >"$work/lcd.script"
"$emu" --headless --root "$repo" --script "$work/lcd.script" >"$work/want.txt" 2>/dev/null || fail "reference run failed"

mkdir "$work/empty" "$work/home"
cd "$work/empty"
run() { # run HOME [ARGS...]: the installed program on lcd.script from the empty directory
  local home=$1
  shift
  HOME=$home "$emu" --headless "$@" --script "$work/lcd.script" >"$work/got.txt" 2>"$work/err.txt"
}
run "$work/home" || fail "first run failed: $(cat "$work/err.txt")"
user=$work/home/.local/share/quorvanta/filesystem/voza7d-256
[ -f "$user/tx.ini" ] || fail "no tree under ~/.local/share/quorvanta: $(cat "$work/err.txt")"
grep -q "^emu_voza7d: copied the default file tree to '$user'$" "$work/err.txt" ||
  fail "first run said: $(cat "$work/err.txt")"
cmp -s "$work/got.txt" "$work/want.txt" || fail "the run on the user's tree shows another screen"
diff -r "$shipped" "$user" >/dev/null || fail "the user's tree is not the installed one"
[ -z "$(ls -A "$work/empty")" ] || fail "the run wrote into the directory it started in: $(ls -A "$work/empty")"
[ -z "$(ls -a "$user/.." | grep partial)" ] || fail "a partial copy was left behind"

# Once: a later start keeps the user's files (a saved model) and says nothing.
echo "name=Mine" >"$user/models/model9.ini"
run "$work/home" || fail "second run failed"
[ ! -s "$work/err.txt" ] || fail "second run said: $(cat "$work/err.txt")"
[ -f "$user/models/model9.ini" ] || fail "the second run copied the tree again"

# XDG_DATA_HOME when it is absolute; a relative one is ignored.
XDG_DATA_HOME=$work/xdg run "$work/home2" || fail "XDG run failed"
[ -f "$work/xdg/quorvanta/filesystem/voza7d-256/tx.ini" ] || fail "XDG_DATA_HOME was not used"
[ ! -e "$work/home2" ] || fail "HOME was used although XDG_DATA_HOME is set"
XDG_DATA_HOME=rel run "$work/home3" || fail "relative XDG run failed"
[ -f "$work/home3/.local/share/quorvanta/filesystem/voza7d-256/tx.ini" ] || fail "a relative XDG_DATA_HOME was taken"

# --root wins, and so does a tree in the current directory: no copy is made.
mkdir "$work/mytree" && cp -r "$repo/filesystem" "$work/mytree/"
run "$work/home4" --root "$work/mytree" || fail "--root run failed"
[ ! -e "$work/home4" ] || fail "--root made a copy"
cmp -s "$work/got.txt" "$work/want.txt" ||
  fail "the --root run shows another screen: $(diff "$work/got.txt" "$work/want.txt" | head -5; cat "$work/err.txt")"
(cd "$work/mytree" && run "$work/home5") || fail "run in a tree failed"
[ ! -e "$work/home5" ] || fail "a tree in the current directory did not win"

# A copy that cannot be made: the reason, then the run goes on as without a tree.
touch "$work/homefile"
run "$work/homefile" || fail "run with a bad HOME failed: $(cat "$work/err.txt")"
grep -q "^emu_voza7d: cannot make '$work/homefile/.local/share/quorvanta/filesystem': " "$work/err.txt" ||
  fail "bad HOME said: $(cat "$work/err.txt")"
grep -q "no file tree filesystem/voza7d-256" "$work/err.txt" || fail "bad HOME: $(cat "$work/err.txt")"
echo "install test passed"
