#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it (`make format` fixes
# that). Usage: format_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup.sh installs it)" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find emulator firmware tests bench fuzz tools -name '*.cpp' -o -name '*.h' | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "no sources found in $1" >&2; exit 1; }
clang-format --dry-run -Werror "${files[@]}"
