#!/usr/bin/env bash
# The tool on real kernel drivers: Debian's own kernels boot in QEMU (TCG, no KVM) with two ISA
# 16550 UARTs, a PCI card of four UARTs and an FTDI adapter on an xHCI controller, each wired to a
# pseudo-terminal on this machine where the simulator serves a register at its own speed, a
# silent line or an incorrect register; inside the guest, the kernel's USB gadget drivers make a
# CDC-ACM port and a generic USB serial port whose registers the guest serves itself. ttyS0 is
# the guest's console and goes to a file. The guest runs scripts/lab/guest-init.sh and prints
# what it saw; this script unplugs and plugs the FTDI adapter when the guest asks, and checks
# what it saw against the table below.
# Needs root the first time (packages, the kernel cache); later runs need no network.
# Usage: bash scripts/lab/kernel-lab.sh [SERIES...]   (default: 6.1 6.12)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/lib/common.sh
source scripts/lib/common.sh
source scripts/lib/kernel-cache.sh

# The kernels: series and the Debian meta package that leads to its current release.
declare -A kernel_meta=([6.1]=linux-image-amd64 [6.12]=linux-image-6.12-amd64)
series_list=("$@")
[ ${#series_list[@]} -gt 0 ] || series_list=(6.1 6.12)

# What each line of the guest is wired to: QEMU chardev id | regsim arguments | guest port.
lines=(
  "isa1|--speed 9600|ttyS1"
  "isa2|--speed 4800|ttyS2"
  "pci1|--speed 115200|ttyS4"
  "pci2|--speed 9600 --fault nak|ttyS5"
  "pci3|--count 0 --silent 1|ttyS6"
  "pci4|--speed 38400 --fault bad-checksum|ttyS7"
  "ftdi-line|--speed 19200 --fault syn|ttyUSB0"
)

# What the guest must see: key of a "LAB" line (SERIES/key: on that kernel only) | what it shows |
# extended regular expression its value must match. The tool's outcomes and texts are matched
# here and nowhere else.
expectations=(
  "6.1/layout|the UART's device in sysfs as before the serial-base bus|^/sys/devices/pnp0/00:0[0-9]$"
  "6.12/layout|the UART's device on the serial-base bus (controller and port below it)|^/sys/devices/pnp0/00:0[0-9]/00:0[0-9]:0/00:0[0-9]:0\\.0$"
  "ports|placeholders hidden (ttyS3, ttyS8 on), the PCI card's ports and the adapter listed, the console listed|^ttyS0 ttyS1 ttyS2 ttyS4 ttyS5 ttyS6 ttyS7 ttyUSB0$"
  "ports-long|the adapter's identity: driver ftdi_sio, USB id 0403:6001, maker, product and serial|\"driver\":\"ftdi_sio\",\"manufacturer\":\"QEMU\",\"name\":\"ttyUSB0\",\"product\":\"QEMU USB SERIAL\",\"serial_number\":\"1-[0-9a-f:.]+-[0-9]+\",\"usb_id\":\"0403:6001\""
  "ports-long|the PCI card's ports told from the mainboard's by the card's PCI id (QEMU's 1b36:0004), right after ttyS2: no placeholder|\"name\":\"ttyS2\"\\},\\{\"driver\":\"serial\",\"name\":\"ttyS4\",\"pci_id\":\"1b36:0004\"\\},\\{\"driver\":\"serial\",\"name\":\"ttyS5\",\"pci_id\":\"1b36:0004\"\\}"
  "console-alone|the console with no session on it (no getty there): refused as the system console|\"message\":\"the system console[^\"]*\"[^}]*\"port\":\"ttyS0\",\"reason\":\"not_serial_port\""
  "console-written-console-alone|... and never written to|^no$"
  "console-alone-settings|... its settings untouched|^same$"
  "console-scan|the console, the scenarios' controlling terminal, named: refused as the console, its user named|\"holders\":\[\{\"name\":\"sh\",\"pid\":[0-9]+\}\],\"message\":\"the system console: the kernel writes its messages there\",\"outcome\":\"busy\",\"port\":\"ttyS0\",\"reason\":\"not_serial_port\""
  "console-written-console-scan|... and never written to|^no$"
  "console-scan-settings|... its settings untouched|^same$"
  "console-other-session|the console named by a tool in a session of its own (setsid): refused as the console, the other session's user named|\"holders\":\[\{\"name\":\"sh\",\"pid\":[0-9]+\}\],\"message\":\"the system console: the kernel writes its messages there\",\"outcome\":\"busy\",\"port\":\"ttyS0\",\"reason\":\"not_serial_port\""
  "console-written-console-other-session|... never written to|^no$"
  "console-other-session-settings|... its settings untouched|^same$"
  "console-written-scan-all|a scan of every listed port leaves the console alone|^no$"
  "scan-all-settings|... its settings untouched|^same$"
  "scan-all|ISA UART ttyS1 at 9600|\"outcome\":\"found\",\"port\":\"ttyS1\",\"speed\":9600"
  "scan-all|ISA UART ttyS2 at 4800|\"outcome\":\"found\",\"port\":\"ttyS2\",\"speed\":4800"
  "scan-all|PCI port ttyS4 at 115200|\"outcome\":\"found\",\"port\":\"ttyS4\",\"speed\":115200"
  "scan-all|PCI port ttyS5 incorrect: NAK|\"outcome\":\"incorrect\",\"port\":\"ttyS5\"[^}]*\"reason\":\"rejected\""
  "scan-all|PCI port ttyS6 silent|\"outcome\":\"silent\",\"port\":\"ttyS6\""
  "scan-all|PCI port ttyS7 incorrect: bad checksum|\"outcome\":\"incorrect\",\"port\":\"ttyS7\"[^}]*\"reason\":\"checksum\""
  "scan-all|FTDI adapter ttyUSB0 at 19200 (SYN keep-alive before each answer)|\"outcome\":\"found\",\"port\":\"ttyUSB0\",\"speed\":19200"
  "set-speed-uart|ttyS1 9600 -> 19200, checked at the new speed|\"ok\":true.*\"verified\":true"
  "rescan-uart|ttyS1 found again at 19200|\"outcome\":\"found\",\"port\":\"ttyS1\",\"speed\":19200"
  "set-speed-adapter|ttyUSB0 19200 -> 38400, checked at the new speed|\"ok\":true.*\"verified\":true"
  "rescan-adapter|ttyUSB0 found again at 38400|\"outcome\":\"found\",\"port\":\"ttyUSB0\",\"speed\":38400"
  # An unplugged adapter's reads fail at once; ten failed reads end the exchange (each counts as
  # a silent read of at most 100 ms): 1.1 s, plus up to 0.9 s for the host to unplug it.
  "unplug-scan|adapter unplugged during a scan: the port failed, no lock file left|lock=none .*\"outcome\":\"busy\",\"port\":\"ttyUSB0\",\"reason\":\"port_failed\""
  "unplug-scan|... within 2 s of the unplug|after_ms=1?[0-9]{1,3} "
  "unplug-scan-replug|plugged back in, the adapter comes back|^present$"
  "unplug-set-speed|adapter unplugged during a speed change: the change failed, no lock file left|lock=none .*\"ok\":false.*\"reason\":\"port_failed\""
  "unplug-set-speed|... within 2 s of the unplug|after_ms=1?[0-9]{1,3} "
  "unplug-set-speed-replug|plugged back in, the adapter comes back|^present$"
  "replug-scan|the register on the adapter found again, at the speed it kept|\"outcome\":\"found\",\"port\":\"ttyUSB0\",\"speed\":38400"
  "lock-during|a scan holds the UART's lock file|LCK\\.\\.ttyS1"
  "second-tool|a second tool finds the UART busy, held by the first|\"outcome\":\"busy\",\"port\":\"ttyS1\",\"reason\":\"busy\""
  "first-tool|the first tool still finds its register|\"outcome\":\"found\",\"port\":\"ttyS1\""
  "lock-after|the lock file goes with the tool|^none$"
  "restore-close|the UART's line settings come back after a close|^same$"
  "restore-sigint|... and after Ctrl-C (SIGINT), with no lock file left|^status=130 lock=none same$"
  # QEMU's 16550 passes each byte on as soon as it is written, at any speed: the line time an
  # exchange would show is the simulator's pacing, not the UART's, so only the window is checked.
  "exchange-4800|an exchange at 4800 through a UART ends within the answer window (3.1 s)|^ms=([0-9]{1,3}|[12][0-9]{3}|30[0-9]{2}) .*\"outcome\":\"found\""
  "acm-ports|the CDC-ACM port's identity: driver cdc_acm, the gadget's USB id, maker, product and serial|\"driver\":\"cdc_acm\",[^}]*\"manufacturer\":\"Lab Registers\",\"name\":\"ttyACM0\",\"product\":\"Register over CDC-ACM\",\"serial_number\":\"ACM-0001\",\"usb_id\":\"0525:a4a7\""
  "acm-ports|... and that its line speed does not apply|\"driver\":\"cdc_acm\",\"line_speed_applies\":false,[^}]*\"name\":\"ttyACM0\""
  "acm-scan|the register on the CDC-ACM port found, without a line speed, at the speed it reports (9600)|\"line_speed_applies\":false,\"outcome\":\"found\",\"port\":\"ttyACM0\",\"register_speed\":9600,\"speed\":null"
  "acm-set-speed|its speed changed to 19200 and checked|\"ok\":true.*\"verified\":true"
  "acm-set-speed-heard|... by 28h, 27h, 28h|^28h 27h 28h$"
  "acm-rescan|the register found again, reporting 19200|\"line_speed_applies\":false,\"outcome\":\"found\",\"port\":\"ttyACM0\",\"register_speed\":19200,\"speed\":null"
  "acm-unplug-scan|the CDC-ACM port unplugged (the gadget lets go of the bus) during a scan: the port failed, no lock file left|lock=none .*\"outcome\":\"busy\",\"port\":\"ttyACM0\",\"reason\":\"port_failed\""
  "acm-unplug-scan|... within 2 s of the unplug|after_ms=1?[0-9]{1,3} "
  "acm-unplug-scan-replug|plugged back in, the port comes back|^present$"
  "acm-unplug-set-speed|unplugged during a speed change: the change failed, no lock file left|lock=none .*\"ok\":false.*\"reason\":\"port_failed\""
  "acm-unplug-set-speed|... within 2 s of the unplug|after_ms=1?[0-9]{1,3} "
  "acm-unplug-set-speed-replug|plugged back in, the port comes back|^present$"
  "acm-replug-scan|the register found again, at the speed it kept (19200)|\"outcome\":\"found\",\"port\":\"ttyACM0\",\"register_speed\":19200"
  "generic-ports|the generic port's identity: driver generic, the gadget's USB id, maker, product and serial|\"driver\":\"generic\",\"manufacturer\":\"Lab Registers\",\"name\":\"ttyUSB1\",\"product\":\"Register on a plain USB serial port\",\"serial_number\":\"GEN-0001\",\"usb_id\":\"0525:a4a6\""
  "generic-scan|the register behind the port of one speed found at that speed (9600)|\"outcome\":\"found\",\"port\":\"ttyUSB1\",\"speed\":9600"
  "generic-set-speed|a change to 19200, which the port does not take: refused before any 27h (exit 1)|^status=1 .*\"ok\":false.*\"reason\":\"target_speed_refused\""
  "generic-set-speed-heard|... and no 27h reached the register|^27h=0 "
  "generic-rescan|the register untouched: found again at 9600|\"outcome\":\"found\",\"port\":\"ttyUSB1\",\"speed\":9600"
  "done|the guest ran to its end|^$"
)

lab_build=build/default
# Where a failed run's console logs stay after the run (everything else goes with it).
kept_logs=$(realpath -m "${SPEEDCONF_LAB_LOGS:-$lab_build/kernel-lab-logs}")
work=""
pids=()
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT


say "packages and the tool"
bash scripts/install/install-deps.sh qemu-system-x86 busybox-static cpio xz-utils kmod >/dev/null
cmake --preset default >/dev/null
cmake --build --preset default --target speedconf-cli regsim >/dev/null
work=$(mktemp -d /var/tmp/speedconf-lab.XXXXXX)

# The part of the initramfs every kernel shares: busybox, the tool and the simulator (for the
# registers on the USB gadget ports) with their libraries, /init.
base=$work/base
mkdir -p "$base/bin" "$base/lib/modules"
cp /bin/busybox "$base/bin/busybox"
ln -s busybox "$base/bin/sh"
for program in cli/speedconf-cli sim/regsim; do
  strip -o "$base/bin/${program#*/}" "$lab_build/$program"
  for library in $(ldd "$lab_build/$program" | awk '/=> \// { print $3 } /^\t\/lib/ { print $1 }'); do
    cp -L --parents "$library" "$base"
  done
done
install -m 755 scripts/lab/guest-init.sh "$base/init"

# A pseudo-terminal of the simulator's, as QEMU gets it: nothing else is ever handed to QEMU.
pty_path() {
  if [[ $1 =~ ^pts/[0-9]+$ ]] && [ -c "/dev/$1" ]; then
    echo "/dev/$1"
  else
    echo "kernel-lab: not a pseudo-terminal: $1" >&2
    return 1
  fi
}

# start_line ID ARGS...: a simulator for one line, added to QEMU's chardevs.
start_line() {
  local id=$1 out
  out=$(mktemp "$work/$1.XXXXXX")
  shift
  "$lab_build/sim/regsim" "$@" >"$out" &
  pids+=($!)
  local tries=50
  until [ -s "$out" ]; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || { echo "kernel-lab: the simulator for $id did not start" >&2; return 1; }
    sleep 0.1
  done
  local path
  path=$(pty_path "$(head -n1 "$out")") || return 1
  chardevs+=(-chardev "serial,id=$id,path=$path")
}

# observations LOG: the guest's "LAB key value" lines, then for each stretch between
# "LAB-MARK begin NAME" and "... end NAME" whether anything but the guest's own lines reached
# the console: "console-written-NAME yes|no". The guest ends the tool's run with a line break
# of its own and then says what the tool printed, so the stretch holds, byte for byte, an empty
# line and then its "LAB NAME" line; a byte the tool wrote to the console lands before them.
observations() {
  LC_ALL=C tr -d '\r' <"$1" | LC_ALL=C sed -n 's/^LAB \([^ ]*\) \{0,1\}/\1 /p'
  local name
  LC_ALL=C sed -n 's/^LAB-MARK begin \([^ \r]*\).*/\1/p' "$1" | while read -r name; do
    LC_ALL=C awk -v name="$name" '
      $0 == "LAB-MARK end " name "\r" { inside = 0 }
      inside && ++n == 1 { clean = $0 == "\r" }
      inside && n == 2 { clean = clean && index($0, "LAB " name) == 1 }
      $0 == "LAB-MARK begin " name "\r" { inside = 1 }
      END { print "console-written-" name, (clean && n >= 2 ? "no" : "yes") }' "$1"
  done
}

# check SERIES LOG: each expectation against what the guest saw; false when one fails.
check() {
  local series=$1 failed=0 entry key what pattern value
  local seen=$work/seen-$series
  observations "$2" >"$seen"
  for entry in "${expectations[@]}"; do
    IFS='|' read -r key what pattern <<<"$entry"
    if [[ $key == */* ]]; then
      [ "${key%%/*}" = "$series" ] || continue
      key=${key#*/}
    fi
    if ! value=$(LC_ALL=C grep -a -m1 "^$key " "$seen"); then
      echo "FAIL $series $key: $what (no such line from the guest)"
      failed=1
      continue
    fi
    value=${value#"$key"}
    value=${value# }
    if [[ $value =~ $pattern ]]; then
      echo "ok   $series $key: $what"
    else
      echo "FAIL $series $key: $what"$'\n'"     saw: $value"
      failed=1
    fi
  done
  return $failed
}

# run_kernel SERIES: boots it with every line wired and checks what its guest saw.
run_kernel() {
  local series=$1 kernel_dir
  kernel_dir=$(kernel_fetch "$series" "${kernel_meta[$series]}") || return 2
  local initrd=$work/initrd-$series.gz root=$work/root-$series
  cp -a "$base" "$root"
  cp "$kernel_dir"/modules/* "$root/lib/modules/"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$initrd"

  local entry id args chardevs=() first_pid=${#pids[@]}
  for entry in "${lines[@]}"; do
    IFS='|' read -r id args _ <<<"$entry"
    # shellcheck disable=SC2086 # the arguments are words
    start_line "$id" $args || return 1
  done

  local console=$work/console-$series.log monitor=$work/monitor-$series
  rm -f "$kept_logs/console-$series.log" "$kept_logs/monitor-$series.log"
  mkfifo "$monitor.in" "$monitor.out"
  : >"$console"
  say "$series: booting $(cat "$kernel_dir/release") under TCG"
  local booted
  booted=$(date +%s)
  timeout --kill-after=10 "${SPEEDCONF_LAB_GUEST_LIMIT:-600}" qemu-system-x86_64 \
    -machine pc,accel=tcg -m 256 -smp 1 -nodefaults -display none -no-reboot \
    -kernel "$kernel_dir/vmlinuz" -initrd "$initrd" \
    -append "console=ttyS0,115200 8250.nr_uarts=8 panic=-1 loglevel=4" \
    -chardev file,id=console,path="$console" -serial chardev:console \
    "${chardevs[@]}" -serial chardev:isa1 -serial chardev:isa2 \
    -device pci-serial-4x,chardev1=pci1,chardev2=pci2,chardev3=pci3,chardev4=pci4 \
    -device qemu-xhci,id=xhci \
    -device usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi-line,always-plugged=on \
    -chardev pipe,id=monitor,path="$monitor" -mon chardev=monitor,mode=readline &
  local qemu=$!
  pids+=("$qemu")
  cat "$monitor.out" >"$monitor.log" &
  pids+=($!)
  # The guest's requests for the monitor (unplugging and plugging the adapter).
  tail --pid=$qemu -n +1 -F "$console" 2>/dev/null | while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in "LAB-HOST "*) echo "${line#LAB-HOST }" >"$monitor.in" ;; esac
  done &
  pids+=($!)
  local status=0
  wait $qemu || status=$?
  # This kernel's simulators go; the next one starts with registers at their first speeds.
  local index
  for index in $(seq "$first_pid" $((${#pids[@]} - 1))); do kill "${pids[$index]}" 2>/dev/null || true; done
  say "$series: guest ended (QEMU status $status) after $(($(date +%s) - booted)) s"
  if ! check "$series" "$console"; then
    echo "kernel-lab: the end of the guest's console:" >&2
    LC_ALL=C tr -d '\r' <"$console" | cut -c1-400 | tail -n 60 >&2
    echo "kernel-lab: QEMU's monitor:" >&2
    LC_ALL=C tr -d '\r' <"$monitor.log" | tail -n 20 >&2
    echo >&2
    mkdir -p "$kept_logs"
    cp "$console" "$kept_logs/console-$series.log"
    cp "$monitor.log" "$kept_logs/monitor-$series.log"
    echo "kernel-lab: the guest's whole console and QEMU's monitor are kept in $kept_logs/console-$series.log and $kept_logs/monitor-$series.log" >&2
    return 1
  fi
}

result=0 ran=0
for series in "${series_list[@]}"; do
  [ -n "${kernel_meta[$series]:-}" ] || { echo "kernel-lab: no kernel series $series" >&2; exit 2; }
  kernel_started=$(date +%s)
  status=0
  run_kernel "$series" || status=$?
  case $status in
    0) ran=$((ran + 1)) ;;
    2) echo "kernel-lab: $series skipped: its kernel cannot be had from this machine's Debian mirror" >&2 ;;
    *) ran=$((ran + 1)) result=1 ;;
  esac
  say "$series: $(($(date +%s) - kernel_started)) s"
done
[ $ran -gt 0 ] || { echo "kernel-lab: no kernel could be had" >&2; result=1; }
say "done in $(($(date +%s) - script_started)) s"
exit $result
