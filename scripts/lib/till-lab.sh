# shellcheck shell=bash
# Sourced by ci/playbook-test.sh: a controller and tills on this machine, each in a network
# namespace of its own, linked by a bridge in the controller's namespace and to nothing else, so
# no packet leaves these namespaces. Every till is a Debian 12 system with OpenSSH: a private
# writable view (overlayfs) of one system unpacked once, so a till costs a mount, not an unpack.
# Needs common.sh and bookworm-chroot.sh sourced.

# Addresses from the range set aside for test networks; they exist only in these namespaces.
subnet=198.18.20
namespace_prefix=speedconf-$$
controller_ns=$namespace_prefix-controller
namespaces=()
started_pids=()
till_mounts=()
declare -A till_roots till_namespaces

end_test_processes() {
  local pid namespace mount
  [ -z "${controller_root:-}" ] || close_connections
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  for namespace in "${namespaces[@]}"; do ip netns delete "$namespace"; done
  for mount in "${till_mounts[@]}"; do
    umount "$mount/merged/dev/pts" "$mount/merged/proc" "$mount/merged" 2>/dev/null ||
      umount -l "$mount/merged" 2>/dev/null
    umount "$mount" && rmdir "$mount"
  done
  return 0
}
chroot_exit_hooks+=(end_test_processes)

add_namespace() {
  ip netns add "$1" && namespaces+=("$1") && ip -n "$1" link set lo up
}

# make_controller SYSTEM: the controller, from the kept system SYSTEM (with Ansible): the
# package goes in /root/work, the playbooks are in /root/ansible.
make_controller() {
  add_namespace "$controller_ns"
  ip -n "$controller_ns" link add tills type bridge
  ip -n "$controller_ns" addr add "$subnet.1/24" dev tills
  ip -n "$controller_ns" link set tills up
  { unpack_chroot "$1" && mount_chroot --no-archives; } || fail "the controller's system could not be made"
  # shellcheck disable=SC2154 # set by unpack_chroot
  controller_root=$chroot_root
  mkdir -p "$controller_root/root/work"
  cp -r contrib/ansible "$controller_root/root/ansible"
  chroot "$controller_root" ssh-keygen -q -t ed25519 -N '' -f /root/.ssh/id_ed25519
}

# in_controller COMMAND...: runs it on the controller, in /root/work, with the playbooks' own
# ansible.cfg.
in_controller() {
  ip netns exec "$controller_ns" chroot "$controller_root" /usr/bin/env -i \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 ANSIBLE_CONFIG=/root/ansible/ansible.cfg \
    ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_NOCOLOR=1 \
    ANSIBLE_FORKS="${ansible_forks:-5}" sh -c 'cd /root/work && exec "$@"' sh "$@"
}

# close_connections: ends the SSH connections Ansible keeps open to the tills for a while after a
# run (ControlPersist), so that every run starts as a fleet's would and none holds the systems
# when they are removed.
close_connections() {
  local socket
  for socket in "$controller_root"/root/.ansible/cp/*; do
    [ -S "$socket" ] || continue
    in_controller ssh -O exit -o ControlPath="/root/.ansible/cp/${socket##*/}" till >/dev/null 2>&1 || true
  done
}

# make_till_system SYSTEM: the system every till sees, from the kept system SYSTEM (with
# OpenSSH): no serial port of this machine (/sys is not mounted, /dev holds
# none), the user "service" whom the controller's key opens and who may use sudo, as a till's
# service account does, and the simulator.
make_till_system() {
  unpack_chroot "$1" || fail "the tills' system could not be made"
  till_system=$chroot_root
  local root=$till_system
  rm -f "$root"/dev/ttyS* "$root"/dev/ttyUSB* "$root"/dev/ttyACM* "$root"/dev/ttyAMA* "$root/dev/console"
  chroot "$root" useradd --create-home --shell /bin/bash --password '*' service
  install -d -m 0700 "$root/home/service/.ssh"
  cp "$controller_root/root/.ssh/id_ed25519.pub" "$root/home/service/.ssh/authorized_keys"
  chroot "$root" chown -R service: /home/service/.ssh
  echo 'service ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/service"
  chmod 0440 "$root/etc/sudoers.d/service"
  echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
  mkdir -p "$root/run/sshd"
  install -m 0755 build/default/sim/regsim "$root/usr/local/bin/regsim"
}

# make_till NAME NUMBER: the till NAME on $subnet.NUMBER, its root in till_roots[NAME]. Its SSH
# server ends a session whose controller has gone within seconds, as a till's would in time.
make_till() {
  local name=$1 address=$subnet.$2 namespace=$namespace_prefix-$1 mount root
  mount=$(mktemp -d /var/tmp/speedconf-till.XXXXXX) || fail "no room for $name"
  mount -t tmpfs speedconf-till "$mount" || fail "$name's system could not be made"
  till_mounts+=("$mount")
  mkdir "$mount"/{upper,work,merged}
  mount -t overlay overlay -o "lowerdir=$till_system,upperdir=$mount/upper,workdir=$mount/work" \
    "$mount/merged" || fail "$name's system could not be made"
  root=$mount/merged
  mount -t proc proc "$root/proc" || fail "$name has no /proc"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" ||
    fail "$name has no pseudo-terminals"
  rm -f "$root/dev/ptmx"
  ln -s pts/ptmx "$root/dev/ptmx"

  add_namespace "$namespace"
  ip -n "$controller_ns" link add "$name" type veth peer name eth0 netns "$namespace"
  ip -n "$controller_ns" link set "$name" master tills up
  ip -n "$namespace" addr add "$address/24" dev eth0
  ip -n "$namespace" link set eth0 up
  ip netns exec "$namespace" chroot "$root" /usr/sbin/sshd -D -e -o UsePAM=no \
    -o ListenAddress="$address" -o ClientAliveInterval=2 -o ClientAliveCountMax=3 \
    >"$root/tmp/sshd.log" 2>&1 &
  started_pids+=($!)
  till_roots[$name]=$root
  till_namespaces[$name]=$namespace
}

# start_simulator NAME COUNT ARGUMENT...: regsim inside the till, as a register holds its ports;
# their names go to the array till_ports, COUNT of them.
start_simulator() {
  local name=$1 count=$2 root=${till_roots[$1]}
  shift 2
  chroot "$root" /usr/local/bin/regsim "$@" >"$root/tmp/regsim.ports" &
  started_pids+=($!)
  for _ in $(seq 50); do
    [ "$(wc -l <"$root/tmp/regsim.ports")" -eq "$count" ] && break
    sleep 0.1
  done
  mapfile -t till_ports <"$root/tmp/regsim.ports"
  [ ${#till_ports[@]} -eq "$count" ] || fail "regsim did not start in $name"
}

# wait_for_till_file NAME PATH SECONDS: true once the file PATH exists in the till, false when it
# has not within SECONDS.
wait_for_till_file() {
  local file=${till_roots[$1]}$2 deadline=$(($(date +%s) + $3))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    [ -e "$file" ] && return 0
    sleep 0.2
  done
  return 1
}

# set_till_link NAME up|down: the till's network cable, plugged in or pulled.
set_till_link() { ip -n "${till_namespaces[$1]}" link set eth0 "$2"; }
