#!/bin/sh
# Regenerates the fonts of the bundled tree (filesystem/voza7d-256/media/*.fon) from the
# public-domain misc-fixed fonts of Debian's xfonts-base, converted to BDF with pcf2bdf.
#   sh tools/mkfonts.sh [ROOT]     (needs: xfonts-base pcf2bdf python3)
# ROOT (default: this repository) is where filesystem/voza7d-256/media is written.
# Which source each font comes from is listed in media/FONTS.txt; keep the two in step.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/.." && pwd)}
out=$root/filesystem/voza7d-256/media
mkdir -p "$out"
src=${XFONTS_DIR:-/usr/share/fonts/X11/misc}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A source with hand-drawn replacement glyphs in tools/glyphs/SOURCE.txt gets them (--glyphs).
font() { # NAME SOURCE [fontconv options]
  name=$1 source=$2
  shift 2
  [ -f "$here/glyphs/$source.txt" ] && set -- --glyphs "$here/glyphs/$source.txt" "$@"
  pcf2bdf -o "$tmp/$source.bdf" "$src/$source.pcf.gz"
  python3 "$here/fontconv.py" "$@" "$tmp/$source.bdf" "$out/$name.fon"
}

font micro micro
font tiny 4x6
font small 5x7
font normal 5x8
font narrow 5x8 --condense
font bold 6x13B
font big 9x15B
