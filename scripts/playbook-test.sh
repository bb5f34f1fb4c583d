#!/usr/bin/env bash
# Runs contrib/ansible's playbook and its ad-hoc command over two tills against simulated
# registers, on a fresh Debian 12 system (a throw-away chroot) with Ansible from Debian: the two
# tills are two inventory names on Ansible's local connection, never another address. The
# playbook installs the package on both; the one report must hold both tills' registers.
set -euo pipefail
cd "$(dirname "$0")/.."
check_name="playbook check"
source scripts/lib/bookworm-chroot.sh
source scripts/lib/build-package.sh

require_root

build_package
# Ansible itself is the check's tool, not what it checks: it comes with the kept system.
if ! chroot_layer ansible-core python3-apt; then
  echo "playbook check skipped: Ansible cannot be installed from Debian's mirror here"
  exit 0
fi
enter_chroot ansible-core python3-apt
$chroot_has_ptys || fail "the chroot has no pseudo-terminals for the simulated registers"

cp -r contrib/ansible "$chroot_root/root/ansible"
cp "$deb" "$chroot_root/tmp/"
cat >"$chroot_root/root/local.ini" <<'INVENTORY'
[tills]
till-1 ansible_connection=local ansible_python_interpreter=/usr/bin/python3
till-2 ansible_connection=local ansible_python_interpreter=/usr/bin/python3

[tills:vars]
# Already root in the chroot, which has no sudo.
ansible_become=false
INVENTORY

# One till after the other: both names are this one system, where two installs at once would only
# wait for each other's lock.
echo "== the playbook over two tills"
in_chroot ansible-playbook -f 1 -i /root/local.ini /root/ansible/speedconf-scan.yml \
  -e "speedconf_deb=/tmp/${deb##*/}" -e '{"speedconf_scan_args": ["--demo"]}' \
  -e speedconf_report=/root/report.csv >"$chroot_root/tmp/playbook.log" 2>&1 ||
  fail "the playbook failed:"$'\n'"$(tail -30 "$chroot_root/tmp/playbook.log")"
cat "$chroot_root/root/report.csv"

# Each till's demo set: registers at 9600 and 38400, one answering incorrectly, a busy port and a
# silent one.
in_chroot python3 - <<'CHECK' || fail "the report is not what the two tills have"
import csv
rows = list(csv.DictReader(open("/root/report.csv", encoding="utf-8")))
for till in ("till-1", "till-2"):
    mine = [row for row in rows if row["till"] == till]
    found = sorted(int(row["speed"]) for row in mine if row["outcome"] == "found")
    assert found == [9600, 38400], (till, mine)
    assert all(row["register"] for row in mine if row["outcome"] == "found"), mine
    assert sorted(row["outcome"] for row in mine) == \
        ["busy", "found", "found", "incorrect", "silent"], mine
assert {row["till"] for row in rows} == {"till-1", "till-2"}, rows
CHECK

echo "== the ad-hoc command"
adhoc=$(in_chroot ansible tills -i /root/local.ini -b -m ansible.builtin.command \
  -a "speedconf-cli --json --demo scan" 2>&1) || fail "the ad-hoc command failed: $adhoc"
for till in till-1 till-2; do
  [[ $adhoc == *"$till | CHANGED | rc=0 >>"*'"outcome":"found"'* ]] || fail "ad-hoc: $adhoc"
done
echo "playbook check passed"
