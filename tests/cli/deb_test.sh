#!/usr/bin/env bash
# The Debian package (what `make package` makes from the release build; made here from the build
# under test): its files below /usr and its dependencies on the libraries the program links.
set -uo pipefail
build=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1) ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/quorvanta_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb: $(ls "$work/out")"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$work/files"
for f in usr/bin/emu_voza7d usr/share/quorvanta/filesystem/voza7d-256/tx.ini usr/share/man/man1/emu_voza7d.1 \
  usr/share/applications/quorvanta.desktop; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
[ "$(dpkg-deb -f "$deb" Package)" = quorvanta ] || fail "package name $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libfltk1.3 libportaudio2 libpng16-16 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "deb test passed"
