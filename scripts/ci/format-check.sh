#!/usr/bin/env bash
# The tree's form, checked before anything is built:
# - C++ files as Debian 12's clang-format (14) makes them with the project's .clang-format;
#   with --fix it formats them instead and checks nothing else;
# - the shell scripts clean under shellcheck (.shellcheckrc says what it does not ask);
# - commit subjects of 72 characters at most, for the commits after subject_base below (the history
#   before it stays as it was written).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/lib/common.sh
source scripts/lib/common.sh

subject_base=0ed2eedf5e4a2f0736f34857a14c95c47816ebe4
subject_limit=72

bash scripts/install/install-packages.sh clang-format git shellcheck >/dev/null
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  fail "the files above are not formatted; bash scripts/ci/format-check.sh --fix"
fi
echo "format-check: ${#files[@]} files formatted"

mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
shellcheck -x "${scripts[@]}" || fail "shellcheck found the above"
echo "format-check: ${#scripts[@]} scripts clean under shellcheck"

# A shallow clone may lack the base; then there is nothing of ours to judge.
if git cat-file -e "$subject_base^{commit}" 2>/dev/null; then
  long=$(git log --format='%h %s' "$subject_base..HEAD" | awk -v limit="$subject_limit" \
    'length($0) - index($0, " ") > limit')
  [ -z "$long" ] || fail "commit subjects over $subject_limit characters:"$'\n'"$long"
  echo "format-check: commit subjects since ${subject_base:0:12} within $subject_limit characters"
else
  echo "format-check: ${subject_base:0:12} is not in this clone's history; subjects not checked"
fi
