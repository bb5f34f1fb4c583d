# shellcheck shell=bash
# What every script of this folder shares: a progress line with the seconds since the script
# began, and a failure that ends the script with its name. A script may set, before sourcing:
#   script_name     the name in both (default: the file's name without .sh)
#   script_started  the epoch second its clock counts from (default: now)
#   say_fd          where progress goes (default 1; 2 for scripts whose standard output is data)
script_name=${script_name:-$(basename "$0" .sh)}
script_started=${script_started:-$(date +%s)}

say() { echo "== $script_name [$(($(date +%s) - script_started)) s] $*" >&"${say_fd:-1}"; }

fail() {
  echo "$script_name: $*" >&2
  exit 1
}
