# shellcheck shell=bash
# Sourced by scripts/lab/kernel-lab.sh: Debian's own kernels, fetched once into a cache outside the
# build tree. Each kernel's folder holds its image, its release name and the USB serial modules
# with what they need, decompressed and listed in the order they load; the serial UART drivers
# are built into Debian's kernels. Later runs need no network.

kernel_cache=${SPEEDCONF_CACHE:-/var/cache/speedconf}/kernels

# The module files a guest loads (the 8250 drivers, PCI ones included, are built in): the FTDI
# adapter on xHCI, and the gadget functions (configfs, libcomposite and u_serial come with them)
# that make a CDC-ACM port and a generic USB serial port on an emulated USB controller.
kernel_lab_modules=(xhci-pci ftdi_sio dummy_hcd cdc-acm usb_f_acm usb_f_serial)

# kernel_release META: the release that Debian's meta package META currently leads to
# ("6.1.0-58-amd64"); empty when this machine's package lists do not know it.
kernel_release() {
  apt-cache depends "$1" 2>/dev/null |
    sed -n 's/^ *Depends: linux-image-\(.*-amd64\)$/\1/p' | head -n1
}

# module_closure DIR NAME...: the module files below DIR that NAME needs, dependencies first,
# each once; module names use "-" and "_" alike, as the kernel does.
module_closure() {
  local dir=$1 name file
  shift
  for name in "$@"; do
    name=${name//-/_}
    [[ " $module_closure_seen " == *" $name "* ]] && continue
    module_closure_seen+=" $name"
    file=$(find "$dir" -name "$name.ko*" -o -name "${name//_/-}.ko*" | head -n1)
    [ -n "$file" ] || { echo "kernel-lab: no module $name in the kernel package" >&2; return 1; }
    local depends
    depends=$(modinfo -F depends "$file") || return 1
    # shellcheck disable=SC2086 # a list of names
    module_closure "$dir" ${depends//,/ } || return 1
    echo "$file"
  done
}

# kernel_download META DIR: downloads the unsigned image package of the release META leads to
# into DIR and prints the release. Package lists that have aged past what the mirror still holds
# are read anew once.
kernel_download() {
  local attempt release
  for attempt in cached fresh; do
    [ $attempt = cached ] || apt-get update -qq >&2 || return 1
    release=$(kernel_release "$1")
    [ -n "$release" ] || continue
    echo "== kernel $release (linux-image-$release-unsigned, once; later runs reuse it)" >&2
    if (cd "$2" && apt-get download -q "linux-image-$release-unsigned" >/dev/null 2>&1); then
      echo "$release"
      return 0
    fi
  done
  echo "kernel-lab: the kernel that $1 leads to cannot be downloaded" >&2
  return 1
}

# kernel_fetch SERIES META: makes sure $kernel_cache/SERIES holds the kernel that META leads to
# (downloaded once) and prints the folder. False, with the reason, where it cannot be had.
kernel_fetch() {
  local meta=$2 dir=$kernel_cache/$1
  # A cache made for another set of modules is made anew.
  if [ -f "$dir/release" ] && [ "$(cat "$dir/wanted" 2>/dev/null)" = "${kernel_lab_modules[*]}" ]; then
    echo "$dir"
    return 0
  fi
  local release work modules module name made=1
  work=$(mktemp -d /var/tmp/speedconf-kernel.XXXXXX) || return 1
  module_closure_seen=""
  if release=$(kernel_download "$meta" "$work") &&
    mkdir -p "$work/root" "$work/cache/modules" &&
    dpkg-deb --fsys-tarfile "$work"/*.deb |
    tar -x -C "$work/root" --wildcards './boot/vmlinuz-*' './lib/modules/*/kernel/drivers/usb/*' \
      './lib/modules/*/kernel/fs/configfs/*' &&
    cp "$work/root/boot/vmlinuz-$release" "$work/cache/vmlinuz" &&
    modules=$(module_closure "$work/root/lib/modules/$release/kernel" "${kernel_lab_modules[@]}"); then
    made=0
    for module in $modules; do
      name=${module##*/}
      case $name in
        *.ko.xz) xz -dc "$module" >"$work/cache/modules/${name%.xz}" ;;
        *.ko) cp "$module" "$work/cache/modules/$name" ;;
        *) false ;;
      esac || made=1
      echo "${name%.xz}" >>"$work/cache/modules/load-order"
    done
    echo "$release" >"$work/cache/release"
    echo "${kernel_lab_modules[*]}" >"$work/cache/wanted"
    if [ $made -eq 0 ]; then
      mkdir -p "$kernel_cache" && rm -rf "$dir" && mv "$work/cache" "$dir" || made=1
    fi
  else
    echo "kernel-lab: the kernel of $meta could not be fetched or unpacked" >&2
  fi
  rm -rf "$work"
  [ $made -eq 0 ] && echo "$dir"
}
