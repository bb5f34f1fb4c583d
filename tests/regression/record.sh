#!/usr/bin/env bash
# Records a regression case from simulated registers: starts regsim with REGSIM-OPTIONS, runs
# speedconf-cli COMMAND on its ports with --json and --trace-file, and keeps the trace, the
# command and the JSON as tests/regression/traces/NAME.{trace,args,json}. In COMMAND, @1, @2, ...
# stand for regsim's ports in the order it prints them.
#   tests/regression/record.sh nak-at-every-speed "--fault nak" scan @1
# BUILD (default build/default) is the build folder with regsim and speedconf-cli.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: ${0##*/} NAME REGSIM-OPTIONS COMMAND [ARG...]" >&2; exit 2; }
name=$1 simOptions=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../../build/default}
cases=$here/traces
[ ! -e "$cases/$name.trace" ] || { echo "$cases/$name.trace exists already" >&2; exit 2; }

ports=$(mktemp)
# shellcheck disable=SC2086 # the options are words
"$build/sim/regsim" $simOptions >"$ports" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$ports"' EXIT
for _ in $(seq 50); do [ -s "$ports" ] && break; sleep 0.1; done
sleep 0.2  # every port printed
mapfile -t names <"$ports"

args=()
for arg in "$@"; do
  for i in "${!names[@]}"; do arg=${arg//@$((i + 1))/${names[$i]}}; done
  args+=("$arg")
done
status=0
"$build/cli/speedconf-cli" --json --trace-file "$cases/$name.trace" "${args[@]}" \
  >"$cases/$name.json" || status=$?
echo "${args[*]}" >"$cases/$name.args"
echo "| \`$name\` | simulator: \`regsim $simOptions\` |" >>"$cases/README.md"
echo "$name: exit status $status; $(wc -l <"$cases/$name.trace") trace records"
