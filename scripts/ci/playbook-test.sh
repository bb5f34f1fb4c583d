#!/usr/bin/env bash
# Runs contrib/ansible's playbooks as Ansible is used: from a controller over SSH to tills, each a
# fresh Debian 12 system (a throw-away chroot) in a network namespace of its own, with Debian's
# OpenSSH server, reached on its own address. The controller sits in a namespace of its own too,
# linked to the tills by a bridge there and to nothing else, so no packet leaves these namespaces.
#   till-1  a simulated register at 9600 baud, a busy port and a silent one (regsim)
#   till-2  no serial port (no /sys, no serial device in /dev)
#   till-3  a silent port and a time limit of one second for its scan
#   till-4  an address where nobody answers
# The cases: check mode before the package is there, a scan that installs it, the ad-hoc scan, and
# a speed change from the scan's report, a till at a time, that stops at the first till that
# fails. ansible-lint's production profile checks both playbooks.
set -euo pipefail
cd "$(dirname "$0")/../.."
script_name="playbook check"
# shellcheck source=scripts/lib/common.sh
source scripts/lib/common.sh
source scripts/lib/bookworm-chroot.sh
source scripts/packaging/build-package.sh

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

# Addresses from the range set aside for test networks; they exist only in these namespaces.
subnet=198.18.20
namespace_prefix=speedconf-$$
controller_ns=$namespace_prefix-controller
namespaces=()
started_pids=()
end_test_processes() {
  local pid namespace
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  for namespace in "${namespaces[@]}"; do ip netns delete "$namespace"; done
  return 0
}
chroot_exit_hooks+=(end_test_processes)

add_namespace() {
  ip netns add "$1" && namespaces+=("$1") && ip -n "$1" link set lo up
}

# The controller: Ansible, the packages in the folder it is started from, the playbooks beside it.
add_namespace "$controller_ns"
ip -n "$controller_ns" link add tills type bridge
ip -n "$controller_ns" addr add "$subnet.1/24" dev tills
ip -n "$controller_ns" link set tills up
{ unpack_chroot "$(chroot_layer_file "${controller_packages[@]}")" && mount_chroot --no-archives; } ||
  fail "the controller's system could not be made"
controller_root=$chroot_root
mkdir -p "$controller_root/root/work"
cp -r contrib/ansible "$controller_root/root/ansible"
cp "$deb_cli" "$controller_root/root/work/"
chroot "$controller_root" ssh-keygen -q -t ed25519 -N '' -f /root/.ssh/id_ed25519

# in_controller COMMAND...: runs it on the controller, in /root/work. No SSH connection outlives
# Ansible (ControlMaster=no), so none holds the systems when they are removed; pipelining, as many
# fleets set it, spares a file copy per task.
in_controller() {
  ip netns exec "$controller_ns" chroot "$controller_root" /usr/bin/env -i \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_TIMEOUT=5 ANSIBLE_NOCOLOR=1 \
    ANSIBLE_SSH_ARGS="-o ControlMaster=no" ANSIBLE_PIPELINING=True \
    sh -c 'cd /root/work && exec "$@"' sh "$@"
}

# make_till NUMBER: a till on $subnet.(10 + NUMBER) that the controller's key opens as the user
# "service", who may use sudo as a till's service account does.
make_till() {
  local number=$1 namespace=$namespace_prefix-till-$1 root
  { unpack_chroot "$(chroot_layer_file "${till_packages[@]}")" && mount_chroot --no-archives; } ||
    fail "till-$number's system could not be made"
  root=$chroot_root
  $chroot_has_ptys || fail "till-$number has no pseudo-terminals"
  # A till shows no serial port of this machine: /sys is not mounted and /dev holds none.
  rm -f "$root"/dev/ttyS* "$root"/dev/ttyUSB* "$root"/dev/ttyACM* "$root"/dev/ttyAMA* "$root/dev/console"
  chroot "$root" useradd --create-home --shell /bin/bash --password '*' service
  install -d -m 0700 "$root/home/service/.ssh"
  cp "$controller_root/root/.ssh/id_ed25519.pub" "$root/home/service/.ssh/authorized_keys"
  chroot "$root" chown -R service: /home/service/.ssh
  echo 'service ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/service"
  chmod 0440 "$root/etc/sudoers.d/service"
  echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
  mkdir -p "$root/run/sshd"

  add_namespace "$namespace"
  ip -n "$controller_ns" link add "till-$number" type veth peer name eth0 netns "$namespace"
  ip -n "$controller_ns" link set "till-$number" master tills up
  ip -n "$namespace" addr add "$subnet.$((10 + number))/24" dev eth0
  ip -n "$namespace" link set eth0 up
  ip netns exec "$namespace" chroot "$root" /usr/sbin/sshd -D -e -o UsePAM=no \
    -o ListenAddress="$subnet.$((10 + number))" >"$root/tmp/sshd.log" 2>&1 &
  started_pids+=($!)
  till_roots[$number]=$root
}
declare -A till_roots
make_till 1
make_till 2
make_till 3

# start_simulator NUMBER COUNT ARGUMENT...: regsim inside till NUMBER's system, as a register
# holds its ports; their names go to the array till<NUMBER>_ports.
start_simulator() {
  local number=$1 count=$2 root=${till_roots[$1]}
  shift 2
  install -m 0755 build/default/sim/regsim "$root/usr/local/bin/regsim"
  chroot "$root" /usr/local/bin/regsim "$@" >"$root/tmp/regsim.ports" &
  started_pids+=($!)
  for _ in $(seq 50); do
    [ "$(wc -l <"$root/tmp/regsim.ports")" -eq "$count" ] && break
    sleep 0.1
  done
  mapfile -t "till${number}_ports" <"$root/tmp/regsim.ports"
  [ "$(wc -l <"$root/tmp/regsim.ports")" -eq "$count" ] || fail "regsim did not start in till-$number"
}
till1_ports=() till3_ports=()
start_simulator 1 3 --speed 9600 --model "ФП-Тест 01" --busy 1 --silent 1
start_simulator 3 1 --count 0 --silent 1
register_port=${till1_ports[0]}

cat >"$controller_root/root/work/tills.ini" <<INVENTORY
[tills]
till-1 ansible_host=$subnet.11 speedconf_scan_args='["${till1_ports[0]}", "${till1_ports[1]}", "${till1_ports[2]}"]'
till-2 ansible_host=$subnet.12
till-3 ansible_host=$subnet.13 speedconf_scan_args='["${till3_ports[0]}"]' speedconf_scan_timeout=1
till-4 ansible_host=$subnet.14

[tills:vars]
ansible_user=service
ansible_python_interpreter=/usr/bin/python3
INVENTORY
prepared=$(date +%s)

# run_playbook STATUS LOG ARGUMENT...: runs ansible-playbook on the controller, its output in LOG;
# it must end with STATUS ("failed": any but 0), since a till that fails fails the run.
run_playbook() {
  local expected=$1 log=$2 status=0
  shift 2
  in_controller ansible-playbook -i tills.ini "$@" >"$controller_root/root/work/$log" 2>&1 || status=$?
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

echo "== lint: ansible-lint's production profile"
in_controller sh -c 'cd /root/ansible && ansible-lint --offline --nocolor --profile production \
  speedconf-scan.yml speedconf-speed.yml' >"$controller_root/root/work/lint.log" 2>&1 ||
  fail "ansible-lint:"$'\n'"$(tail -40 "$controller_root/root/work/lint.log")"

echo "== check mode, before the package is there: a report all the same, nothing installed"
run_playbook failed check.log /root/ansible/speedconf-scan.yml --check \
  -e speedconf_deb="speedconf-cli_${version}_amd64.deb"
check_report "$report_reader"'
tills = by_till(read_csv("speedconf-report.csv"))
assert [r["outcome"] for r in tills["till-1"]] == ["not_installed"], tills
assert [r["outcome"] for r in tills["till-2"]] == ["not_installed"], tills
assert [r["outcome"] for r in tills["till-3"]] == ["not_installed"], tills
assert [r["outcome"] for r in tills["till-4"]] == ["unreachable"], tills
assert "198.18.20.14" in tills["till-4"][0]["message"], tills
'
[ ! -e "${till_roots[1]}/usr/bin/speedconf-cli" ] || fail "check mode installed the package"

echo "== the scan: install from a path relative to the current folder, every till a line"
run_playbook failed scan.log /root/ansible/speedconf-scan.yml \
  -e speedconf_deb="speedconf-cli_${version}_amd64.deb" -e speedconf_trace=true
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
assert len({r["run_time"] for r in rows}) == 1 and rows[0]["run_time"], rows
report = json.load(open("speedconf-report.json", encoding="utf-8"))
found = [r for r in report["rows"] if r["outcome"] == "found"]
assert len(found) == 1 and found[0]["fields"][0] == "ФП-Тест 01" and found[0]["speed"] == 9600, found
trace = open("speedconf-traces/till-1.jsonl", encoding="utf-8").readline()
assert json.loads(trace), trace
'
for number in 1 2 3; do
  [ -z "$(ls "${till_roots[$number]}"/tmp/*.deb "${till_roots[$number]}"/var/tmp/speedconf-trace* \
    2>/dev/null)" ] || fail "the copied package or the trace file stayed on till-$number"
done

echo "== the ad-hoc scan: a till without a register is no failure"
adhoc=$(in_controller ansible tills -i tills.ini -l till-1,till-2 -b -m ansible.builtin.shell \
  -a 'speedconf-cli --json scan || [ $? -eq 1 ]' 2>&1) || fail "the ad-hoc scan failed: $adhoc"
[[ $adhoc == *'till-2 | CHANGED | rc=0 >>'*'{"ports":[]}'* ]] || fail "ad-hoc: $adhoc"

echo "== the speed change from the scan's report, a till at a time"
run_playbook failed speed.log /root/ansible/speedconf-speed.yml \
  -e speedconf_from_report=speedconf-report.json -e speedconf_to=38400 -e speedconf_batch=1
check_report "$report_reader"'
tills = by_till(read_csv("speedconf-speed-report.csv"))
changed = tills["till-1"]
assert [(r["port"], r["outcome"], r["speed"], r["to"], r["answers_at"], r["check"]) for r in changed] == \
    [("'"$register_port"'", "changed", "9600", "38400", "38400", "found")], changed
assert [r["outcome"] for r in tills["till-2"]] == ["nothing_to_change"], tills
assert [r["outcome"] for r in tills["till-3"] + tills["till-4"]] == ["not_run", "not_run"], tills
'
moved=$(chroot "${till_roots[1]}" speedconf-cli --json info "$register_port" --speed 38400) ||
  fail "the register does not answer at 38400 after the change: $moved"

finished=$(date +%s)
echo "playbook check passed: $((prepared - started)) s to prepare, $((finished - prepared)) s of Ansible"
