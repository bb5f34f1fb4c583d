#!/bin/sh
# shellcheck shell=dash # busybox sh, which has local as dash does
# /init of the kernel lab's guest (busybox sh). Runs each scenario against the guest's real
# serial drivers and prints what it saw as "LAB <key> <value>" lines on the console (ttyS0),
# which the host checks (scripts/lab/kernel-lab.sh). "LAB-HOST <command>" asks the host for a QEMU
# monitor command (unplugging the adapter); "LAB-MARK" lines bound the stretches in which the
# host looks for anything the tool wrote to the console itself.
export PATH=/bin
say() { echo "LAB $*"; }
# marked NAME COMMAND...: runs a command whose stretch of the console the host searches for
# anything the tool wrote there itself, and says what it printed on a line of its own.
marked() {
  local name=$1 out
  shift
  echo "LAB-MARK begin $name"
  out=$("$@" 2>/tmp/stderr)
  echo
  say "$name" "$out"
  echo "LAB-MARK end $name"
}
if [ "$1" != scenarios ]; then
  /bin/busybox --install -s /bin
  mkdir -p /proc /sys /dev /tmp /run/lock /var
  mount -t proc proc /proc
  mount -t sysfs sysfs /sys
  mount -t devtmpfs devtmpfs /dev
  ln -s /run/lock /var/lock
  while read -r module; do
    insmod "/lib/modules/$module" || echo "LAB module-failed $module"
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

# unplug_during NAME DELAY COMMAND...: unplugs the adapter DELAY seconds into COMMAND, then says
# how it ended, how long after the unplug, and whether a lock file stayed; then plugs it back.
unplug_during() {
  local name=$1 delay=$2 asked ended status
  shift 2
  cli "$@" >/tmp/out &
  local pid=$!
  sleep "$delay"
  asked=$(now_ms)
  echo "LAB-HOST device_del ftdi"
  wait $pid
  status=$?
  ended=$(now_ms)
  wait_for_path /dev/ttyUSB0 no 10 || say "$name-note" "ttyUSB0 still there after the command"
  say "$name" "status=$status after_ms=$((ended - asked)) lock=$(lock_state) $(cat /tmp/out)"
  # QEMU lets go of the adapter's line a moment after the guest saw it leave, and refuses the
  # device until then: asked again until it is back.
  local tries=0
  until [ -e /dev/ttyUSB0 ] || [ $tries -eq 6 ]; do
    echo "LAB-HOST device_add usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi-line,always-plugged=on"
    wait_for_path /dev/ttyUSB0 yes 5
    tries=$((tries + 1))
  done
  if [ -e /dev/ttyUSB0 ]; then
    say "$name-replug" present
  else
    say "$name-replug" missing
    say "$name-dmesg" "$(dmesg | tail -n 8 | tr '\n' '|')"
  fi
}
unplug_during unplug-scan 1.5 scan ttyUSB0
unplug_during unplug-set-speed 1 set-speed ttyUSB0 --speed 38400 --to 19200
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

say 'done'
poweroff -f
