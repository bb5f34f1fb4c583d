#!/usr/bin/env bash
# Fails the system calls of real speedconf-cli runs one at a time, with strace, against simulated
# registers on pseudo-terminals, and checks after each run: no crash and no hang, an exit status
# of the README's table that agrees with the output, JSON whole or absent with a message, no lock
# file left, the line's settings given back (or their loss said), the register still reachable.
# Usage: fault-injection.sh [BUILD_DIR] (default build/default, built already). SAMPLES (default
# 3: the first, the middle and the last) is how many occurrences of each kind of call are failed
# in each scenario; SILENT_SAMPLES (default 1) the same for the silent port, whose runs are long.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/lib/common.sh
source scripts/lib/common.sh

build=${1:-build/default}
cli=$PWD/$build/cli/speedconf-cli
regsim=$PWD/$build/sim/regsim
samples=${SAMPLES:-3}
[[ -x $cli && -x $regsim ]] || fail "build $build first (cmake --build --preset default)"
command -v strace >/dev/null || fail "strace is needed (apt-get install strace)"

work=$(mktemp -d)
sims=()
cleanup() {
  local pid
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts regsim with its arguments; its ports, one a line, go into the file $1.
start_sim() {
  local out=$1
  shift
  "$regsim" "$@" >"$out" 2>&1 &
  sims+=("$!")
  local tries=0
  until [[ -s $out ]]; do
    ((++tries < 50)) || fail "regsim $* printed no port"
    sleep 0.1
  done
  sleep 0.2
}

start_sim "$work/registers" --speed 4800 --count 2
start_sim "$work/others" --speed 4800 --count 0 --busy 1 --silent 1
mapfile -t found_ports <"$work/registers"
mapfile -t other_ports <"$work/others"
register=${found_ports[0]}
changed=${found_ports[1]}
busy=${other_ports[0]}
silent=${other_ports[1]}

# The errors real drivers and file systems give, and the calls each kind of call may meet.
errors_for() {
  case $1 in
    clock_nanosleep | nanosleep | poll | ppoll | wait4 | rt_sigaction | rt_sigprocmask) echo "EINTR EAGAIN" ;;
    clone | clone3) echo "EAGAIN" ;;
    openat | open) echo "EMFILE ENODEV EIO EINTR EROFS" ;;
    write | pwrite64 | writev) echo "ENOSPC EIO EINTR EAGAIN" ;;
    link | linkat | unlink | unlinkat | rename | renameat) echo "EROFS EIO ENOSPC" ;;
    *) echo "EIO EINTR EAGAIN ENODEV" ;;
  esac
}
# Calls not failed: the start of the program itself and memory the C library needs to exist.
# The C library's own futex waits abort on errors the kernel never gives there.
skipped='^(futex|execve|exit_group|exit|rt_sigreturn|brk|mmap|munmap|mprotect|madvise|arch_prctl|set_tid_address|set_robust_list|rseq|prlimit64|getrandom|mremap|sched_yield|gettid|getpid)$'

# Lock files of this suite's ports only: other programs on the machine come and go.
locks() {
  local port
  for port in "${found_ports[@]}" "${other_ports[@]}"; do
    find -L /var/lock /run/lock -maxdepth 1 -name "LCK..${port//\//_}" -printf '%f\n' 2>/dev/null
  done | sort -u
}
settings() { stty -F "/dev/$1" -g 2>/dev/null || echo gone; }
speed_of() { # where the register on $1 answers now, by a run nothing is injected into
  local s
  for s in 4800 9600 19200 38400 57600 115200; do
    if "$cli" info "$1" --speed "$s" >/dev/null 2>&1; then
      echo "$s"
      return
    fi
  done
  echo none
}

runs=0 injected=0 problems=0 calls_seen=0
declare -A kinds=()
problem() {
  ((++problems))
  echo "PROBLEM: $*" >&2
}

# Checks one run: $1 scenario, $2 what was failed, $3 status, then the port whose settings count.
check_run() {
  local scenario=$1 what=$2 status=$3 port=$4 before_settings=$5 before_locks=$6
  local out=$work/out err=$work/err
  # A failure inside the dynamic loader stops the program before any of its code ran.
  if ((status == 127)) && grep -q "error while loading shared libraries" "$err"; then return; fi
  if ((status >= 124)); then
    problem "$scenario, $what: killed or hung (status $status)"
    return
  fi
  case $status in 0 | 1 | 2 | 3 | 4) ;; *) problem "$scenario, $what: exit status $status is none of the table's" ;; esac
  if [[ -s $out ]]; then
    if ! python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$out" 2>/dev/null; then
      ((status == 4)) || problem "$scenario, $what: output is not whole JSON, status $status"
    else
      local verdict
      verdict=$(python3 - "$out" "$scenario" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
if sys.argv[2].startswith("set-speed"):
    print("did" if r.get("ok") and r.get("verified") is not False else "not")
else:
    print("did" if any(p.get("outcome") == "found" for p in r["ports"]) else "not")
PY
)
      if [[ $verdict == did && $status != 0 && $status != 4 ]]; then
        problem "$scenario, $what: the output says done, the status is $status"
      elif [[ $verdict == not && $status == 0 ]]; then
        problem "$scenario, $what: status 0, the output says nothing was done"
      fi
    fi
  elif ((status == 0)); then
    problem "$scenario, $what: status 0 and no output"
  elif [[ ! -s $err ]]; then
    problem "$scenario, $what: no output and no message (status $status)"
  fi
  [[ $(locks) == "$before_locks" ]] || problem "$scenario, $what: a lock file was left: $(locks)"
  if [[ $port != - && $(settings "$port") != "$before_settings" ]] &&
    ! grep -qi "settings" "$err"; then
    problem "$scenario, $what: the line settings of $port were not given back, and nothing said so"
    stty -F "/dev/$port" "$before_settings" 2>/dev/null || true
  fi
  [[ $scenario == set-speed ]] && check_register "$scenario, $what" "$status"
  return 0
}

# After a speed change the register answers where the tool says, or at least somewhere; then it
# goes back to 4800 for the next run.
check_register() {
  local now
  now=$(speed_of "$changed")
  if [[ $now == none ]]; then
    problem "$1: the register answers at no speed afterwards"
    return
  fi
  [[ $2 != 0 || $now == 9600 ]] || problem "$1: status 0, but the register answers at $now"
  [[ $now == 4800 ]] || "$cli" set-speed "$changed" --speed "$now" --to 4800 --no-verify >/dev/null 2>&1 || true
}

# Runs one scenario clean under strace to learn its calls, then fails them in turn.
scenario() {
  local name=$1 port=$2
  shift 2
  local args=("$@") trace=$work/clean.trace
  strace -f -qq -o "$trace" "$cli" "${args[@]}" >/dev/null 2>&1 || true
  # How often each call runs in the busiest process or thread: `when` counts per tracee.
  local counts
  counts=$(sed -nE 's/^([0-9]+) +([a-z_0-9]+)\(.*/\1 \2/p' "$trace" |
    awk 'NF == 2 { n[$0]++ } END { for (k in n) { split(k, a, " "); if (n[k] > m[a[2]]) m[a[2]] = n[k] } for (c in m) print c, m[c] }' | sort)
  local kinds_here=0 runs_here=0
  while read -r call total; do
    [[ $call =~ $skipped ]] && continue
    ((++kinds_here))
    kinds[$call]=1
    calls_seen=$((calls_seen + total))
    local -a errors
    read -ra errors <<<"$(errors_for "$call")"
    local -a whens=()
    if ((total <= samples)); then
      mapfile -t whens < <(seq 1 "$total")
    else
      mapfile -t whens < <(for ((i = 0; i < samples; i++)); do echo $((1 + i * (total - 1) / (samples > 1 ? samples - 1 : 1))); done | sort -un)
    fi
    local when i=0
    for when in "${whens[@]}"; do
      local error=${errors[$((i++ % ${#errors[@]}))]}
      local before_settings=- before_locks
      [[ $port != - ]] && before_settings=$(settings "$port")
      before_locks=$(locks)
      local status=0
      timeout -k 5 60 strace -f -qq -o "$work/inject.trace" -e trace="$call" \
        -e inject="$call:error=$error:when=$when" "$cli" "${args[@]}" >"$work/out" 2>"$work/err" ||
        status=$?
      ((++runs)) && ((++runs_here))
      grep -q "INJECTED" "$work/inject.trace" && ((++injected))
      check_run "$name" "$call #$when $error" "$status" "$port" "$before_settings" "$before_locks"
    done
  done <<<"$counts"
  say "$name: $kinds_here kinds of call, $runs_here runs"
}

say "register $register, busy $busy, silent $silent; $samples samples a kind of call"
scenario "scan, a register found" "$register" --json scan "$register"
scenario "scan, a busy port" - --json scan "$busy"
# Six speeds of silence take seven seconds a run: fewer samples there.
samples_saved=$samples
samples=${SILENT_SAMPLES:-1}
scenario "scan, a silent port" "$silent" --json scan "$silent"
samples=$samples_saved

scenario "set-speed" "$changed" --json set-speed "$changed" --speed 4800 --to 9600 --check-wait 1

say "$runs runs, $injected with the failure injected, ${#kinds[@]} kinds of call, $calls_seen calls in the clean runs; $problems problems"
((problems == 0)) || fail "$problems problems"
