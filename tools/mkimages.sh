#!/bin/sh
# Regenerates the pictures of the bundled tree and the built-in USB picture from their text
# drawings in tools/art/ (one character per pixel, see tools/imgmake.py):
#   sh tools/mkimages.sh [ROOT]     (needs: python3)
# ROOT (default: this repository) is where filesystem/voza7d-256 and firmware/lcd/usb_logo.h are
# written.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/.." && pwd)}
mkdir -p "$root/firmware/lcd"
tree=$root/filesystem/voza7d-256
art=$here/art
mkdir -p "$tree/modelico" "$tree/media"

for icon in heli plane multi glider car boat; do
  python3 "$here/imgmake.py" bmp "$art/$icon.txt" "$tree/modelico/$icon.bmp"
done
python3 "$here/imgmake.py" bmp "$art/noicon.txt" "$tree/media/noicon.bmp"
python3 "$here/imgmake.py" bmp "$art/splash.txt" "$tree/media/splash.bmp"
for i in 0 1 2 3; do
  python3 "$here/imgmake.py" bmp "$art/toggle$i.txt" "$tree/media/toggle$i.bmp"
done
python3 "$here/imgmake.py" rle "$art/usblogo.txt" "$root/firmware/lcd/usb_logo.h" USB_LOGO_RLE
