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

exit $((failures > 0))
