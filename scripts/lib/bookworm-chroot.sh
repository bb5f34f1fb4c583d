# shellcheck shell=bash
# Sourced by the scripts that try the package on a fresh Debian 12 system: a throw-away chroot.
# The minimal system that debootstrap makes is kept as a tar file outside the build tree and
# reused; the packages apt downloads into it are kept beside it, so a warm run needs no network.
# Needs root. This machine's own packages are not touched, except that debootstrap is installed.
# The functions that make kept files check every step themselves, so that a failure never leaves
# a broken file behind, even where a caller tests them in an `if` (which turns off `set -e`).

speedconf_cache=${SPEEDCONF_CACHE:-/var/cache/speedconf}
chroot_tar=$speedconf_cache/bookworm-chroot.tar
chroot_archives=$speedconf_cache/bookworm-apt-archives
debian_mirror=${SPEEDCONF_DEBIAN_MIRROR:-http://deb.debian.org/debian}
chroot_root=""
chroot_roots=()
chroot_has_ptys=false
# Commands run when the script ends, before the systems are removed (processes started in them).
chroot_exit_hooks=()


require_root() { [ "$(id -u)" -eq 0 ] || fail "needs root (a chroot with its own mounts)"; }

# Runs a command inside the chroot with a clean environment; VAR=value words may lead.
in_chroot() {
  chroot "$chroot_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# apt-get in the chroot: downloads as root into the kept archive folder, unpacks without fsync.
chroot_apt_get() {
  in_chroot apt-get -q -y -o APT::Sandbox::User=root -o Dpkg::Use-Pty=0 \
    -o Dpkg::Options::=--force-unsafe-io "$@"
}

# Installs packages (names or ./files inside the chroot). The package lists in the cache may have
# aged past what the mirror still holds: then they are read anew and the install tried again.
chroot_install() {
  chroot_apt_get install --no-install-recommends "$@" ||
    { chroot_apt_get update && chroot_apt_get install --no-install-recommends "$@"; }
}

make_chroot_cache() {
  [ -f "$chroot_tar" ] && return 0
  echo "== making the Debian 12 system $chroot_tar (once; later runs reuse it)"
  bash scripts/install/install-deps.sh debootstrap && mkdir -p "$speedconf_cache" || return 1
  local work made=1
  work=$(mktemp -d /var/tmp/speedconf-debootstrap.XXXXXX) || return 1
  if debootstrap --variant=minbase bookworm "$work" "$debian_mirror" >/dev/null; then
    cat >"$work/etc/apt/sources.list" <<SOURCES
deb $debian_mirror bookworm main
deb $debian_mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
    cp /etc/resolv.conf "$work/etc/resolv.conf" &&
      chroot "$work" apt-get -q -o APT::Sandbox::User=root update >/dev/null &&
      chroot "$work" apt-get clean &&
      tar -C "$work" -cf "$chroot_tar.part" . && mv "$chroot_tar.part" "$chroot_tar" && made=0
  fi
  rm -rf --one-file-system "$work" "$chroot_tar.part"
  return $made
}

# A fresh copy of a kept system in a temporary folder: a memory file system where mounting one is
# allowed, so that unpacking and removing a few hundred megabytes costs seconds, not minutes. It
# becomes $chroot_root; every copy made is removed when the script ends.
unpack_chroot() {
  chroot_root=$(mktemp -d /var/tmp/speedconf-chroot.XXXXXX) || return 1
  chroot_roots+=("$chroot_root")
  trap chroot_exit EXIT
  mount -t tmpfs -o size=3g,mode=0755 speedconf-chroot "$chroot_root" 2>/dev/null || true
  # The kept tar file has the mode of debootstrap's temporary folder for its top: a system's
  # root is open to every user.
  tar -C "$chroot_root" -xf "$1" && chmod 0755 "$chroot_root" || return 1
  # Services that packages bring must not start in a chroot.
  printf '#!/bin/sh\nexit 101\n' >"$chroot_root/usr/sbin/policy-rc.d" &&
    chmod +x "$chroot_root/usr/sbin/policy-rc.d" &&
    cp /etc/resolv.conf "$chroot_root/etc/resolv.conf"
}

# mount_chroot [--no-archives]: /proc, a pseudo-terminal instance of its own and, unless told
# otherwise, the kept folder of downloaded packages.
mount_chroot() {
  mount -t proc proc "$chroot_root/proc" || return 1
  if [ "${1:-}" != --no-archives ]; then
    mkdir -p "$chroot_archives/partial" &&
      mount --bind "$chroot_archives" "$chroot_root/var/cache/apt/archives" || return 1
  fi
  # A private pseudo-terminal instance, so the simulated registers of --demo have their ports.
  if mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$chroot_root/dev/pts"; then
    rm -f "$chroot_root/dev/ptmx"
    ln -s pts/ptmx "$chroot_root/dev/ptmx"
    # shellcheck disable=SC2034  # read by the scripts that source this file
    chroot_has_ptys=true
  fi
}

# False when something stays mounted.
unmount_chroot() {
  local mount_point
  for mount_point in var/cache/apt/archives dev/pts proc; do
    if mountpoint -q "$chroot_root/$mount_point"; then
      umount "$chroot_root/$mount_point" || umount -l "$chroot_root/$mount_point" || return 1
    fi
  done
}

# Removes the copy in $chroot_root.
leave_chroot() {
  [ -n "$chroot_root" ] || return 0
  if ! unmount_chroot; then
    # The kept archives are on this machine's disk, so removing the tree could reach them.
    echo "warning: $chroot_root is still mounted; left in place" >&2
  elif mountpoint -q "$chroot_root"; then
    umount "$chroot_root" && rmdir "$chroot_root"
  else
    rm -rf --one-file-system "$chroot_root"
  fi
  local kept=() root
  for root in "${chroot_roots[@]}"; do [ "$root" = "$chroot_root" ] || kept+=("$root"); done
  chroot_roots=("${kept[@]}")
  chroot_root=""
}

chroot_exit() {
  local hook
  for hook in "${chroot_exit_hooks[@]}"; do $hook || true; done
  while [ ${#chroot_roots[@]} -gt 0 ]; do
    chroot_root=${chroot_roots[0]}
    leave_chroot
  done
}

chroot_layer_file() { echo "$speedconf_cache/bookworm-chroot+$(IFS=+ && echo "$*").tar"; }

# Makes sure the kept system exists also with PACKAGES installed, in a file of its own: for the
# tools a check needs (Ansible), never for what it checks. False when they cannot be installed.
chroot_layer() {
  local tar made=1
  tar=$(chroot_layer_file "$@")
  [ -f "$tar" ] && return 0
  make_chroot_cache || return 1
  echo "== making $tar (once; later runs reuse it)"
  if unpack_chroot "$chroot_tar" && mount_chroot; then
    if chroot_install "$@" >"$chroot_root/tmp/apt.log" 2>&1; then
      rm -f "$chroot_root/tmp/apt.log"
      unmount_chroot && tar -C "$chroot_root" -cf "$tar.part" . && mv "$tar.part" "$tar" && made=0
    else
      tail -5 "$chroot_root/tmp/apt.log"
    fi
  fi
  rm -f "$tar.part"
  leave_chroot
  return $made
}

# enter_chroot [PACKAGE...]: a fresh Debian 12 system, with those packages (see chroot_layer)
# already installed, ready for in_chroot; it is removed when the script ends.
enter_chroot() {
  local tar=$chroot_tar
  if [ $# -gt 0 ]; then
    chroot_layer "$@" || return 1
    tar=$(chroot_layer_file "$@")
  else
    make_chroot_cache || return 1
  fi
  unpack_chroot "$tar" && mount_chroot
}
