#!/usr/bin/env bash
# Runs contrib/ansible's playbooks as Ansible is used: from a controller over SSH to tills, each a
# Debian 12 system in a network namespace of its own with Debian's OpenSSH server (lib/till-lab.sh).
#   till-1  a simulated register at 9600 baud, a busy port and a silent one (regsim)
#   till-2  no serial port (no /sys, no serial device in /dev)
#   till-3  a silent port and a time limit of one second for its scan
#   till-4  an address where nobody answers
#   till-5  silent ports; its link goes down in the middle of its scan
#   till-6  dpkg locked by another process, as another apt would hold it
#   till-7  a newer speedconf-cli installed already
#   till-8  a register set up with another password: it refuses a speed change
# The cases: check mode before the package is there, a scan that installs it, the ad-hoc scan, a
# speed change from the scan's report, a till at a time, that stops at the first till that fails,
# and a refused one. ansible-lint's production profile checks both playbooks. Then the scan over
# 24 tills with a register each, measured: the wall time and the controller's CPU a till, and
# the run with one of them dead against the run without it.
set -euo pipefail
cd "$(dirname "$0")/../.."
script_name="playbook check"
# shellcheck source=scripts/lib/common.sh
source scripts/lib/common.sh
source scripts/lib/bookworm-chroot.sh
source scripts/packaging/build-package.sh
# shellcheck source=scripts/lib/till-lab.sh
source scripts/lib/till-lab.sh

require_root
started=$(date +%s)

build_package
cmake --build build/default --target regsim >/dev/null
bash scripts/install/install-deps.sh iproute2 >/dev/null

# The tools of the check, not what it checks: they come with the kept systems.
controller_packages=(ansible-core openssh-client ansible-lint)
till_packages=(openssh-server python3 python3-apt sudo)
if ! chroot_layer "${controller_packages[@]}" || ! chroot_layer "${till_packages[@]}"; then
  echo "playbook check skipped: Ansible or OpenSSH cannot be installed from Debian's mirror here"
  exit 0
fi

make_controller "$(chroot_layer_file "${controller_packages[@]}")"
cp "$deb_cli" "$controller_root/root/work/"
# The package as a later release would be, for the till that has it already.
newer_version=99.0.0
newer_deb=$controller_root/root/work/speedconf-cli_${newer_version}_amd64.deb
dpkg-deb -R "$deb_cli" "$controller_root/tmp/newer"
sed -i "s/^Version: .*/Version: $newer_version/" "$controller_root/tmp/newer/DEBIAN/control"
dpkg-deb -b "$controller_root/tmp/newer" "$newer_deb" >/dev/null

make_till_system "$(chroot_layer_file "${till_packages[@]}")"
for number in 1 2 3 5 6 7 8; do make_till "till-$number" $((10 + number)); done

start_simulator till-1 3 --speed 9600 --model "ФП-Тест 01" --busy 1 --silent 1
till1_ports=("${till_ports[@]}")
register_port=${till1_ports[0]}
start_simulator till-3 1 --count 0 --silent 1
till3_port=${till_ports[0]}
start_simulator till-5 2 --count 0 --silent 2
till5_ports=("${till_ports[@]}")
# apt's own lock, held as another apt-get holds it, so that apt names the holder.
chroot "${till_roots[till-6]}" python3 -c 'import fcntl, time
lock = open("/var/lib/dpkg/lock-frontend", "a")
fcntl.lockf(lock, fcntl.LOCK_EX)
time.sleep(3600)' &
started_pids+=($!)
lock_holder=$!
cp "$newer_deb" "${till_roots[till-7]}/tmp/newer.deb"
chroot "${till_roots[till-7]}" dpkg -i /tmp/newer.deb >/dev/null || fail "the newer package could not be installed on till-7"
rm "${till_roots[till-7]}/tmp/newer.deb"
start_simulator till-8 1 --speed 9600 --password 000000
till8_port=${till_ports[0]}

cat >"$controller_root/root/work/tills.ini" <<INVENTORY
[tills]
till-1 ansible_host=$subnet.11 speedconf_scan_args='["${till1_ports[0]}", "${till1_ports[1]}", "${till1_ports[2]}"]'
till-2 ansible_host=$subnet.12
till-3 ansible_host=$subnet.13 speedconf_scan_args='["$till3_port"]' speedconf_scan_timeout=1
till-4 ansible_host=$subnet.14
till-5 ansible_host=$subnet.15 speedconf_scan_args='["${till5_ports[0]}", "${till5_ports[1]}"]' speedconf_keepalive=1
till-6 ansible_host=$subnet.16 speedconf_lock_wait=2
till-7 ansible_host=$subnet.17
till-8 ansible_host=$subnet.18 speedconf_scan_args='["$till8_port"]' speedconf_port=$till8_port speedconf_speed=9600

[tills:vars]
ansible_user=service
speedconf_connect_timeout=5
INVENTORY
prepared=$(date +%s)

# run_playbook STATUS LOG ARGUMENT...: runs ansible-playbook on the controller, its output in LOG;
# it must end with STATUS ("failed": any but 0), since a till that fails fails the run.
run_playbook() {
  local expected=$1 log=$2 status=0
  shift 2
  in_controller ansible-playbook -i tills.ini "$@" >"$controller_root/root/work/$log" 2>&1 || status=$?
  close_connections
  if [ "$expected" = failed ] && [ $status -ne 0 ] || [ "$expected" = "$status" ]; then return 0; fi
  tail -40 "$controller_root/root/work/$log"
  fail "ansible-playbook $* ended with status $status"
}

# check_report SCRIPT: Python that reads the reports in /root/work and asserts.
check_report() {
  in_controller python3 -c "$1" || fail "the report is not what the tills have (above)"
}
report_reader='
import csv, io, json
def read_csv(name):
    data = open(name, "rb").read()
    assert data.startswith(b"\xef\xbb\xbf"), "no byte order mark"
    lines = data.decode("utf-8-sig").split("\r\n")
    assert lines[-1] == "", "the last line does not end in CR LF"
    rows = [row for row in csv.reader(lines[:-1], delimiter=";")]
    assert all(len(row) == len(rows[0]) for row in rows), rows
    return [dict(zip(rows[0], row)) for row in rows[1:]]
def by_till(rows):
    result = {}
    for row in rows:
        result.setdefault(row["till"], []).append(row)
    return result
'

say "lint: ansible-lint's production profile"
in_controller sh -c 'cd /root/ansible && ansible-lint --offline --nocolor --profile production \
  speedconf-scan.yml speedconf-speed.yml' >"$controller_root/root/work/lint.log" 2>&1 ||
  fail "ansible-lint:"$'\n'"$(tail -40 "$controller_root/root/work/lint.log")"

say "check mode, before the package is there: a report all the same, nothing installed"
run_playbook failed check.log /root/ansible/speedconf-scan.yml --check \
  -e speedconf_deb="speedconf-cli_${version}_amd64.deb"
check_report "$report_reader"'
tills = by_till(read_csv("speedconf-report.csv"))
for till in ["till-1", "till-2", "till-3", "till-5", "till-6", "till-8"]:
    assert [r["outcome"] for r in tills[till]] == ["not_installed"], tills[till]
assert [r["outcome"] for r in tills["till-4"]] == ["unreachable"], tills
assert "198.18.20.14" in tills["till-4"][0]["message"], tills
assert [(r["outcome"], r["tool_version"]) for r in tills["till-7"]] == [("no_serial_port", "'"$newer_version"'")], tills
'
[ ! -e "${till_roots[till-1]}/usr/bin/speedconf-cli" ] || fail "check mode installed the package"

say "the scan: install from a path relative to the current folder; till-5's link goes down mid-scan"
scan_began=$(date +%s)
run_playbook failed scan.log /root/ansible/speedconf-scan.yml \
  -e speedconf_deb="speedconf-cli_${version}_amd64.deb" -e speedconf_trace=true &
scan_job=$!
# The scan's trace file appears when the tool starts; its two silent ports take six seconds more.
wait_for_till_file till-5 /var/tmp/speedconf-trace-scan.jsonl 300 || fail "till-5's scan never began"
set_till_link till-5 down
wait $scan_job
set_till_link till-5 up
say "the scan of 8 tills took $(($(date +%s) - scan_began)) s"
check_report "$report_reader"'
rows = read_csv("speedconf-report.csv")
tills = by_till(rows)
ports = {r["port"]: r for r in tills["till-1"]}
register, busy, silent = ports["'"${till1_ports[0]}"'"], ports["'"${till1_ports[1]}"'"], ports["'"${till1_ports[2]}"'"]
assert (register["outcome"], register["speed"], register["register"]) == ("found", "9600", "ФП-Тест 01"), register
assert (busy["outcome"], busy["reason"]) == ("busy", "busy") and "held by" in busy["message"], busy
assert silent["outcome"] == "silent", silent
assert all(r["tool_version"] == "'"$version"'" for r in tills["till-1"]), tills
assert "," in register["scan_seconds"] and float(register["scan_seconds"].replace(",", ".")) > 0, register
assert [r["outcome"] for r in tills["till-2"]] == ["no_serial_port"], tills
assert [(r["outcome"], r["reason"]) for r in tills["till-3"]] == [("scan_failed", "timed_out")], tills
assert [r["outcome"] for r in tills["till-4"]] == ["unreachable"], tills
assert [r["outcome"] for r in tills["till-5"]] == ["unreachable"], tills
assert tills["till-5"][0]["message"].startswith("lost during the scan (noticed at "), tills
locked = tills["till-6"]
assert [(r["outcome"], r["reason"]) for r in locked] == [("install_failed", "dpkg_locked")], locked
assert "locked by process '"$lock_holder"' (python3)" in locked[0]["message"], locked
assert [(r["outcome"], r["tool_version"]) for r in tills["till-7"]] == [("no_serial_port", "'"$newer_version"'")], tills
assert [(r["outcome"], r["error_code"]) for r in tills["till-8"]] == [("incorrect", "0006")], tills
assert len({r["run_time"] for r in rows}) == 1 and rows[0]["run_time"], rows
report = json.load(open("speedconf-report.json", encoding="utf-8"))
found = [r for r in report["rows"] if r["outcome"] == "found"]
assert len(found) == 1 and found[0]["fields"][0] == "ФП-Тест 01" and found[0]["speed"] == 9600, found
json_tills = by_till(report["rows"])
assert json_tills["till-5"][0]["step"] == "scan", json_tills["till-5"]
assert json_tills["till-6"][0]["holder"]["pid"] == '"$lock_holder"', json_tills["till-6"]
assert json_tills["till-7"][0]["kept"] == ["speedconf-cli '"$newer_version"' (offered '"$version"')"], json_tills["till-7"]
trace = open("speedconf-traces/till-1.jsonl", encoding="utf-8").readline()
assert json.loads(trace), trace
'
for till in till-1 till-2 till-3 till-6 till-7; do
  [ -z "$(ls "${till_roots[$till]}"/tmp/*.deb "${till_roots[$till]}"/var/tmp/speedconf-trace* \
    2>/dev/null)" ] || fail "the copied package or the trace file stayed on $till"
done
[ "$(chroot "${till_roots[till-7]}" dpkg-query -W -f "\${Version}" speedconf-cli)" = "$newer_version" ] ||
  fail "till-7's newer speedconf-cli was replaced"

say "the ad-hoc scan: a till without a register is no failure"
adhoc=$(in_controller ansible tills -i tills.ini -l till-1,till-2 -b -m ansible.builtin.shell \
  -a 'speedconf-cli --json scan || [ $? -eq 1 ]' 2>&1) || fail "the ad-hoc scan failed: $adhoc"
close_connections
[[ $adhoc == *'till-2 | CHANGED | rc=0 >>'*'{"ports":[]}'* ]] || fail "ad-hoc: $adhoc"

say "the speed change from the scan's report, a till at a time: nothing to change is no failure"
run_playbook failed speed.log /root/ansible/speedconf-speed.yml \
  -e speedconf_from_report=speedconf-report.json -e speedconf_to=38400 -e speedconf_batch=1
check_report "$report_reader"'
tills = by_till(read_csv("speedconf-speed-report.csv"))
changed = tills["till-1"]
assert [(r["port"], r["outcome"], r["speed"], r["to"], r["answers_at"], r["check"]) for r in changed] == \
    [("'"$register_port"'", "changed", "9600", "38400", "38400", "found")], changed
assert [r["outcome"] for r in tills["till-2"] + tills["till-3"]] == ["nothing_to_change"] * 2, tills
assert [r["outcome"] for r in tills["till-4"]] == ["unreachable"], tills
assert [r["outcome"] for t in ["till-5", "till-6", "till-7", "till-8"] for r in tills[t]] == ["not_run"] * 4, tills
'
moved=$(chroot "${till_roots[till-1]}" speedconf-cli --json info "$register_port" --speed 38400) ||
  fail "the register does not answer at 38400 after the change: $moved"

say "a refused speed change: where the register answers, its reason and its words"
run_playbook failed refused.log /root/ansible/speedconf-speed.yml --limit till-8 -e speedconf_to=38400
check_report "$report_reader"'
rows = read_csv("speedconf-speed-report.csv")
assert [(r["till"], r["outcome"], r["speed"], r["answers_at"], r["reason"]) for r in rows] == \
    [("till-8", "failed", "9600", "9600", "error_code")], rows
assert "Invalid password!" in rows[0]["message"], rows
'
functional=$(date +%s)

# The scan at scale: tills with a register each, the controller's CPU counted for the whole run
# (ansible-playbook and every process it waited for: its workers, their SSH clients).
# Their system has the package already: installing is the cases' part, and 24 installs at once
# would cost CI a few minutes.
bench_tills=24
say "the scan over $bench_tills tills with a register each, measured"
make_till_system "$(chroot_layer_file "${till_packages[@]}")"
cp "$deb_cli" "$till_system/tmp/speedconf-cli.deb"
chroot "$till_system" dpkg -i /tmp/speedconf-cli.deb >/dev/null || fail "the bench's tills have no package"
rm "$till_system/tmp/speedconf-cli.deb"
{
  echo "[bench]"
  for number in $(seq "$bench_tills"); do
    make_till "bench-$number" $((100 + number))
    start_simulator "bench-$number" 1 --speed 9600
    echo "bench-$number ansible_host=$subnet.$((100 + number)) speedconf_scan_args='[\"${till_ports[0]}\"]'"
  done
  echo "[bench:vars]"
  echo "ansible_user=service"
  echo "speedconf_connect_timeout=5"
} >"$controller_root/root/work/bench.ini"

# measured_scan LOG ARGUMENT...: the scan over the bench's tills; prints its exit status, its wall
# time and the controller's CPU seconds.
measured_scan() {
  local log=$1
  shift
  ansible_forks=$bench_tills in_controller python3 -c 'import resource, subprocess, sys, time
began = time.monotonic()
with open(sys.argv[1], "w") as log:
    status = subprocess.run(sys.argv[2:], stdout=log, stderr=subprocess.STDOUT).returncode
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(status, "%.1f" % (time.monotonic() - began), "%.2f" % (used.ru_utime + used.ru_stime))' \
    "$log" ansible-playbook -i bench.ini /root/ansible/speedconf-scan.yml -e speedconf_tills=bench \
    -e speedconf_report=bench-report.csv "$@"
  close_connections
}
# bench_figures NAME TILLS STATUS WALL CPU: one line of figures, CPU a till.
bench_figures() {
  say "$1: $2 tills, exit status $3, $4 s wall, $5 s of controller CPU, $(awk "BEGIN { printf \"%.2f\", $5 / $2 }") s a till"
}
check_bench_report() {
  check_report "$report_reader"'
rows = read_csv("bench-report.csv")
astray = [r for r in rows if r["till"] != "'"${1:-}"'" and (r["outcome"], r["speed"]) != ("found", "9600")]
assert not astray, astray
'
}

read -r status live_wall cpu < <(measured_scan bench-live.log --limit "bench:!bench-$bench_tills")
bench_figures "scan, the tills alive" $((bench_tills - 1)) "$status" "$live_wall" "$cpu"
check_bench_report
set_till_link "bench-$bench_tills" down
read -r status dead_wall cpu < <(measured_scan bench-dead.log)
bench_figures "scan, one till dead" "$bench_tills" "$status" "$dead_wall" "$cpu"
check_bench_report "bench-$bench_tills"
ratio=$(awk "BEGIN { printf \"%.2f\", $dead_wall / $live_wall }")
say "one dead till: the run took ${ratio}x the run without it"
# Timing on shared cores wanders by half between two runs; a dead till that held the others would
# cost every one of them its time-outs.
awk "BEGIN { exit !($ratio < 3) }" || fail "one dead till held the others: ${ratio}x"

finished=$(date +%s)
say "playbook check passed: $((prepared - started)) s to prepare, $((functional - prepared)) s of cases," \
  "$((finished - functional)) s of measurement"
