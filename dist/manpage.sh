#!/usr/bin/env bash
# Makes the man page: the template TEMPLATE with the program's --help (the options and the script
# commands) in place of its @HELP@ line, so that the page lists what the program does.
# Usage: manpage.sh BINARY TEMPLATE OUTPUT
set -euo pipefail
binary=$1 template=$2 output=$3
help=$(ASAN_OPTIONS=detect_leaks=0 "$binary" --help)
# roff: a backslash is \e; a line starting with '.' or "'" would be a request.
help=$(printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/" -e 's/-/\\-/g')
tmp=$output.tmp
while IFS= read -r line; do
  if [ "$line" = "@HELP@" ]; then printf '%s\n' "$help"; else printf '%s\n' "$line"; fi
done <"$template" >"$tmp"
mv "$tmp" "$output"
