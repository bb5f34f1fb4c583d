#!/bin/sh
# shellcheck shell=dash # busybox sh, which has local as dash does
# /init of the kernel lab's guest (busybox sh). Runs each scenario against the guest's real
# serial drivers and prints what it saw as "LAB <key> <value>" lines on the console (ttyS0),
# which the host checks (scripts/lab/kernel-lab.sh). "LAB-HOST <command>" asks the host for a QEMU
# monitor command (unplugging the adapter); "LAB-MARK" lines bound the stretches in which the
# host looks for anything the tool wrote to the console itself.
export PATH=/bin
say() { echo "LAB $*"; }
# marked NAME COMMAND...: runs a command whose stretch of the console the host checks for
# anything the tool wrote there itself, and says what it printed on a line of its own; then
# whether the console's settings (read through standard input, the console, never opened anew)
# are as they were: "NAME-settings same|changed".
marked() {
  local name=$1 out settings
  shift
  settings=$(stty -g)
  echo "LAB-MARK begin $name"
  out=$("$@" 2>/tmp/stderr)
  echo
  say "$name" "$out"
  echo "LAB-MARK end $name"
  say "$name-settings" "$([ "$(stty -g)" = "$settings" ] && echo same || echo changed)"
}
if [ "$1" != scenarios ]; then
  /bin/busybox --install -s /bin
  mkdir -p /proc /sys /dev /tmp /run/lock /var
  mount -t proc proc /proc
  mount -t sysfs sysfs /sys
  mount -t devtmpfs devtmpfs /dev
  ln -s /run/lock /var/lock
  while read -r module; do
    case $module in
      # The generic USB serial driver takes the gadget's generic port (0525:a4a6).
      usbserial.ko) set -- vendor=0x0525 product=0xa4a6 ;;
      *) set -- ;;
    esac
    insmod "/lib/modules/$module" "$@" || echo "LAB module-failed $module"
  done </lib/modules/load-order
  # The console before any session takes it, as on a till whose kernel writes to ttyS0 and where
  # no getty runs: nobody's terminal, and still never the tool's to open (/dev/console, this
  # script's output, never becomes a controlling terminal).
  marked console-alone speedconf-cli --json scan ttyS0
  # The scenarios run in a session of their own with the console as its controlling terminal,
  # as a login shell on a till's serial console has it.
  setsid cttyhack /bin/sh /init scenarios
  poweroff -f
fi

cli() { speedconf-cli --json "$@" 2>/tmp/stderr; }
lab_fail() {
  say fatal "$*"
  poweroff -f
}
# Milliseconds since boot (busybox date has no %N).
now_ms() {
  local up hundredths
  read -r up _ </proc/uptime
  hundredths=${up#*.}
  echo $((${up%.*} * 1000 + ${hundredths#0} * 10))
}
# wait_for_path PATH yes|no SECONDS: until PATH exists (or has gone); false at the time limit.
wait_for_path() {
  local deadline=$(($(now_ms) + $3 * 1000))
  while [ "$(now_ms)" -lt $deadline ]; do
    if [ -e "$1" ]; then [ "$2" = yes ] && return 0; else [ "$2" = no ] && return 0; fi
    sleep 0.1
  done
  return 1
}
lock_state() { if ls /run/lock/LCK..* >/dev/null 2>&1; then echo left; else echo none; fi; }
line_settings() { stty -F "/dev/$1" -g 2>&1; }

wait_for_path /dev/ttyUSB0 yes 60 || lab_fail "the adapter never appeared"
say kernel "$(uname -r)"
say layout "$(readlink -f /sys/class/tty/ttyS1/device)"

# The listing: what the tool shows of each port and of the console.
say ports "$(speedconf-cli ports | xargs)"
say ports-long "$(cli ports --long)"

# The console named on its own: from its own session, and from a tool started in a session of
# its own (setsid) with its output still on the console; then every listed port at once.
marked console-scan speedconf-cli --json scan ttyS0
marked console-other-session setsid speedconf-cli --json scan ttyS0
marked scan-all speedconf-cli --json scan

# Speed changes with the check, on a UART and on the adapter, each followed by a search.
say set-speed-uart "$(cli set-speed ttyS1 --speed 9600 --to 19200)"
say rescan-uart "$(cli scan ttyS1)"
say set-speed-adapter "$(cli set-speed ttyUSB0 --speed 19200 --to 38400)"
say rescan-adapter "$(cli scan ttyUSB0)"

# The FTDI adapter leaves and comes back through QEMU's monitor, on the host.
ftdi_unplug() { echo "LAB-HOST device_del ftdi"; }
ftdi_plug() {
  # QEMU lets go of the adapter's line a moment after the guest saw it leave, and refuses the
  # device until then: asked again until it is back.
  local tries=0
  until [ -e /dev/ttyUSB0 ] || [ $tries -eq 6 ]; do
    echo "LAB-HOST device_add usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi-line,always-plugged=on"
    wait_for_path /dev/ttyUSB0 yes 5
    tries=$((tries + 1))
  done
}

# unplug_during NAME DELAY PORT UNPLUG PLUG COMMAND...: runs UNPLUG DELAY seconds into COMMAND,
# then says how it ended, how long after the unplug, and whether a lock file stayed; then runs
# PLUG and says whether PORT came back.
unplug_during() {
  local name=$1 delay=$2 port=$3 unplug=$4 plug=$5 asked ended status
  shift 5
  cli "$@" >/tmp/out &
  local pid=$!
  sleep "$delay"
  asked=$(now_ms)
  $unplug
  wait $pid
  status=$?
  ended=$(now_ms)
  wait_for_path "/dev/$port" no 10 || say "$name-note" "$port still there after the command"
  say "$name" "status=$status after_ms=$((ended - asked)) lock=$(lock_state) $(cat /tmp/out)"
  $plug
  if [ -e "/dev/$port" ]; then
    say "$name-replug" present
  else
    say "$name-replug" missing
    say "$name-dmesg" "$(dmesg | tail -n 8 | tr '\n' '|')"
  fi
}
unplug_during unplug-scan 1.5 ttyUSB0 ftdi_unplug ftdi_plug scan ttyUSB0
unplug_during unplug-set-speed 1 ttyUSB0 ftdi_unplug ftdi_plug \
  set-speed ttyUSB0 --speed 38400 --to 19200
say replug-scan "$(cli scan ttyUSB0)"

# Two tools at once on a UART: the second finds the port busy, the lock file goes with the first.
cli scan ttyS1 >/tmp/out &
first=$!
wait_for_path /run/lock/LCK..ttyS1 yes 5
say lock-during "$(ls /run/lock)"
say second-tool "$(cli info ttyS1 --speed 19200)"
wait $first
say first-tool "$(cat /tmp/out)"
say lock-after "$(lock_state)"

# The line settings a UART had come back after a close and after Ctrl-C (SIGINT).
stty -F /dev/ttyS1 1200 cs7 parenb -icanon
before=$(line_settings ttyS1)
cli info ttyS1 --speed 19200 >/dev/null
say restore-close "$([ "$(line_settings ttyS1)" = "$before" ] && echo same || echo changed)"
timeout -s INT 1 speedconf-cli scan ttyS1 >/dev/null 2>&1
status=$?
say restore-sigint "status=$status lock=$(lock_state)" \
  "$([ "$(line_settings ttyS1)" = "$before" ] && echo same || echo changed)"

# One exchange at 4800 baud on a UART: from the request written to the exchange's end.
rm -f /tmp/trace
cli --trace-file /tmp/trace info ttyS2 --speed 4800 >/tmp/out
say exchange-4800 "$(awk -F'"' '
  function ms(stamp) { split(substr(stamp, 12, 15), t, ":"); return (t[1] * 3600 + t[2] * 60 + t[3]) * 1000 }
  /"event":"sent"/ { sent = ms($4) }
  /"event":"exchange"/ { printf "ms=%d", ms($4) - sent }' /tmp/trace) $(cat /tmp/out)"

# Today's USB ports, from the kernel's own gadget drivers on an emulated USB controller
# (dummy_hcd): the gadget's side (ttyGS0, ttyGS1) carries a simulated register, the host's side
# is the tool's port. The gadgets are made in configfs, so that unplugging one (its controller
# let go) leaves the gadget's side to the register: `rmmod g_serial` would wait until nobody
# held it.
gadgets=/sys/kernel/config/usb_gadget
mount -t configfs configfs /sys/kernel/config
# gadget_make NAME FUNCTION PRODUCT-ID PRODUCT SERIAL: a gadget of one serial function (acm:
# CDC-ACM; gser: a plain serial port for the generic driver), as the same maker's.
gadget_make() {
  local g=$gadgets/$1
  mkdir "$g" "$g/strings/0x409" "$g/functions/$2.$1" "$g/configs/c.1"
  echo 0x0525 >"$g/idVendor"
  echo "$3" >"$g/idProduct"
  echo "Lab Registers" >"$g/strings/0x409/manufacturer"
  echo "$4" >"$g/strings/0x409/product"
  echo "$5" >"$g/strings/0x409/serialnumber"
  ln -s "$g/functions/$2.$1" "$g/configs/c.1/"
}
# gadget_plug NAME PORT: plugs the gadget in and waits for PORT on the host's side.
gadget_plug() {
  echo dummy_udc.0 >"$gadgets/$1/UDC" && wait_for_path "/dev/$2" yes 10
}
gadget_unplug() { echo >"$gadgets/$1/UDC"; }
acm_plug() { gadget_plug acm ttyACM0; }
acm_unplug() { gadget_unplug acm; }
# start_register NAME DEVICE REGSIM-ARGUMENTS...: the register on the gadget's side, the commands
# it hears in /tmp/NAME.log.
start_register() {
  local name=$1 device=$2
  shift 2
  : >"/tmp/$name.log"
  regsim --device "$device" --log "/tmp/$name.log" "$@" >"/tmp/$name.out" 2>&1 &
  local tries=50
  until [ -s "/tmp/$name.out" ] || [ $tries -eq 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
}
# heard NAME: the commands the register heard since last asked.
heard() {
  xargs <"/tmp/$1.log"
  : >"/tmp/$1.log"
}

# A CDC-ACM port (cdc_acm), whose line speed is only a request that never reaches a UART; the
# register behind it answers at any speed, and sends SYN for 1.5 s before each answer, so that
# the unplugging below falls into an exchange.
gadget_make acm acm 0xa4a7 "Register over CDC-ACM" ACM-0001
start_register acm /dev/ttyGS0 --speed 9600 --fault syn
acm_plug || say acm-missing "$(dmesg | tail -n 8 | tr '\n' '|')"
say acm-ports "$(cli ports --long)"
say acm-scan "$(cli scan ttyACM0)"
heard acm >/dev/null
say acm-set-speed "$(cli set-speed ttyACM0 --speed 9600 --to 19200)"
say acm-set-speed-heard "$(heard acm)"
say acm-rescan "$(cli scan ttyACM0)"
unplug_during acm-unplug-scan 1 ttyACM0 acm_unplug acm_plug scan ttyACM0
unplug_during acm-unplug-set-speed 1 ttyACM0 acm_unplug acm_plug \
  set-speed ttyACM0 --speed 19200 --to 38400
say acm-replug-scan "$(cli scan ttyACM0)"
acm_unplug
wait_for_path /dev/ttyACM0 no 10

# A generic USB serial port (usbserial's generic driver), whose speed is fixed at 9600: the
# register behind it hears the tool at 9600 alone, as behind an adapter that takes no other.
gadget_make generic gser 0xa4a6 "Register on a plain USB serial port" GEN-0001
start_register generic /dev/ttyGS1 --speed 9600 --line-speed 9600
gadget_plug generic ttyUSB1 || say generic-missing "$(dmesg | tail -n 8 | tr '\n' '|')"
say generic-ports "$(cli ports --long)"
say generic-scan "$(cli scan ttyUSB1)"
heard generic >/dev/null
out=$(cli set-speed ttyUSB1 --speed 9600 --to 19200)
say generic-set-speed "status=$? $out"
say generic-set-speed-heard "27h=$(grep -c '^27h' /tmp/generic.log) $(heard generic)"
say generic-rescan "$(cli scan ttyUSB1)"

say 'done'
poweroff -f
