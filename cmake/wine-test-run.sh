#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest: wine-test-run.sh WINE PROGRAM [ARGUMENTS...]
# Wine starts its helpers (the desktop, the services) on demand, and they inherit the program's
# output; were that CTest's pipe, CTest would wait for them to end too. So the program writes to
# a file, which is shown when it ends.
set -u
wine=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/wine-test-run.XXXXXX")
trap 'rm -f "$out"' EXIT
"$wine" "$@" >"$out" 2>&1
status=$?
cat "$out"
exit "$status"
