#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of it with the
# project's .clang-format; with --fix it formats them instead. Debian 12's clang-format (14),
# the version whose output the tree is kept in.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh clang-format git >/dev/null
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format-check: the files above are not formatted; bash scripts/format-check.sh --fix" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
