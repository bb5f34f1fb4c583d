#!/usr/bin/env bash
# The window's command line where no window can open, or none should: each case is the status and
# a piece of what the engineer is told. A window that opens by mistake ends the case by time-out.
# Usage: window_command_line_test.sh PATH-OF-SPEEDCONF
set -u
program=$1
failures=0

# expect STATUS TEXT [VARIABLE=VALUE...] -- ARGUMENTS...: run without a display unless told
expect() {
  local status=$1 text=$2
  shift 2
  local settings=()
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  local output got
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${settings[@]}" \
    timeout 20 "$program" "$@" 2>&1)
  got=$?
  if [ "$got" != "$status" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAILED: ${settings[*]} speedconf $*: status $got (expected $status), said:"
    echo "$output"
    echo "expected it to say: $text"
    failures=$((failures + 1))
  fi
}

expect 1 "no display to open the window on" --
expect 1 "no display to open the window on" -- --demo
expect 0 "speedconf " -- --version
expect 0 "--demo" -- --help
expect 1 "Unknown option 'bogus'" -- --bogus
expect 1 'unexpected argument "ttyUSB0"' -- ttyUSB0
expect 1 'unexpected argument "ttyUSB0"' QT_QPA_PLATFORM=offscreen -- ttyUSB0
expect 1 'unexpected argument "ttyUSB0"' -- -platform offscreen ttyUSB0

# A display that is named but not there (a failed `ssh -X`) is no display either: the same message,
# never Qt's abort; --help and --version do not need it at all.
absent=:$((5000 + RANDOM % 1000))
while [ -e "/tmp/.X11-unix/X${absent#:}" ]; do absent=:$((${absent#:} + 1)); done
expect 0 "speedconf " DISPLAY=$absent -- --version
expect 0 "--demo" DISPLAY=$absent -- --help
expect 1 "no display to open the window on (the X display \"$absent\" does not answer)" \
  DISPLAY=$absent -- --demo
expect 1 "no display to open the window on" DISPLAY=$absent QT_QPA_PLATFORM=xcb -- --demo
expect 1 "no display to open the window on" WAYLAND_DISPLAY=speedconf-no-such-display -- --demo

# expect_window TEXT COMMAND...: the window opens (still running when the time-out ends it, 124)
# and the engineer is told TEXT on the way.
expect_window() {
  local text=$1
  shift
  local output got
  output=$(env -u WAYLAND_DISPLAY -u SPEEDCONF_TRACE "$@" 2>&1)
  got=$?
  if [ "$got" != 124 ] || [[ "$output" != *"$text"* ]]; then
    echo "FAILED: $*: status $got (expected the window to stay open), said:"
    echo "$output"
    echo "expected it to say: $text"
    failures=$((failures + 1))
  fi
}

# A display that answers opens the window.
if command -v xvfb-run >/dev/null; then
  expect_window "" env -u QT_QPA_PLATFORM xvfb-run -a timeout 5 "$program" --demo
fi
# A trace file that is no file is refused, and the window opens without a trace.
expect_window 'speedconf: SPEEDCONF_TRACE: cannot write the trace file "/dev/full": Not a regular file' \
  env -u DISPLAY QT_QPA_PLATFORM=offscreen SPEEDCONF_TRACE=/dev/full timeout 5 "$program" --demo

exit $((failures > 0))
