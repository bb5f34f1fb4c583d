#!/usr/bin/env bash
# Runs a command where the machine's serial ports do not exist: in a private mount namespace whose
# /dev holds only the nodes that programs need. Wine maps every serial device it finds to a COM
# name, opening each to probe it, and on many machines /dev/ttyS0 is the system console.
# Usage: bash scripts/dev/run-without-serial-ports.sh COMMAND [ARGUMENT...]
# As root it needs only util-linux's unshare; otherwise unprivileged user namespaces too.
set -euo pipefail

serial_devices() { compgen -G '/dev/tty[SU]*' || compgen -G '/dev/ttyA[CM]*' || compgen -G '/dev/serial'; }

if [ "${SPEEDCONF_IN_PRIVATE_DEV:-}" != 1 ]; then
  namespace=(unshare --mount --propagation private)
  [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-current-user --mount --propagation private)
  SPEEDCONF_IN_PRIVATE_DEV=1 exec "${namespace[@]}" bash "$0" "$@"
fi

# A new /dev: a tmpfs with the machine's own plain nodes bound in, then moved over the old one.
# Pseudo-terminals come from a devpts instance of its own, so start them inside.
dev=$(mktemp -d /tmp/speedconf-dev.XXXXXX)
mount -t tmpfs -o mode=755,nosuid speedconf-dev "$dev"
for node in null zero full random urandom tty; do
  [ -e "/dev/$node" ] || continue
  touch "$dev/$node"
  mount --bind "/dev/$node" "$dev/$node"
done
mkdir "$dev/pts" "$dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0600 speedconf-pts "$dev/pts"
ln -s pts/ptmx "$dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev speedconf-shm "$dev/shm"
ln -s /proc/self/fd "$dev/fd"
ln -s /proc/self/fd/0 "$dev/stdin"
ln -s /proc/self/fd/1 "$dev/stdout"
ln -s /proc/self/fd/2 "$dev/stderr"
mount --move "$dev" /dev
rmdir "$dev"

if serial_devices >/dev/null; then
  echo "run-without-serial-ports: serial devices still visible: $(serial_devices | tr '\n' ' ')" >&2
  exit 1
fi
unset SPEEDCONF_IN_PRIVATE_DEV
exec "$@"
