#!/usr/bin/env bash
# Fails when a placeholder of firmware/pending.cpp or firmware/protocol/pending_modules.cpp is also
# defined by another member of the firmware library: the weak placeholder would satisfy the linker
# and the real definition would never be linked. Usage: placeholders_test.sh libqv_firmware.a
set -euo pipefail
lib=$1
command -v nm >/dev/null || { echo "nm is missing" >&2; exit 1; }
listing=$(nm --defined-only -A "$lib" 2>/dev/null)
weak=$(grep -E '(pending|pending_modules)\.cpp\.o: *[0-9a-f]* [WV] ' <<<"$listing" | awk '{print $NF}' | sort -u)
[ -n "$weak" ] || { echo "no placeholders found in $lib: is the library right?" >&2; exit 1; }
others=$(grep -vE '(pending|pending_modules)\.cpp\.o:' <<<"$listing")
# Inline functions of headers are weak in every member that uses them: not placeholders.
weak=$(comm -23 <(echo "$weak") <(awk '$(NF-1) ~ /^[WV]$/ {print $NF}' <<<"$others" | sort -u))
strong=$(awk '$(NF-1) ~ /^[TDBR]$/ {print $NF}' <<<"$others" | sort -u)
shadowed=$(comm -12 <(echo "$weak") <(echo "$strong") || true)
if [ -n "$shadowed" ]; then
  echo "placeholders that shadow a built definition (remove them from the pending files):" >&2
  c++filt <<<"$shadowed" >&2
  exit 1
fi
echo "$(wc -l <<<"$weak") placeholders, none defined elsewhere"
