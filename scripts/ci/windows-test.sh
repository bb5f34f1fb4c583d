#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with MinGW-w64 and a static Qt, and runs them under
# Wine on simulated registers: pseudo-terminals that a fresh Wine prefix maps to COM names.
# Self-contained and safe to run again; the first run on a machine builds Qt (half an hour or more).
# Wine runs where the machine's serial ports do not exist (scripts/dev/run-without-serial-ports.sh),
# because it maps every serial device it finds to a COM name by itself.
# Usage: bash scripts/ci/windows-test.sh [--screenshot FILE]   (FILE: the window after its search)
# SPEEDCONF_WINDOWS_PRESET=windows-cli: without Qt, everything but the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

screenshot=
if [ "${1:-}" = --screenshot ]; then
  [ -n "${2:-}" ] || { echo "usage: $0 [--screenshot FILE]" >&2; exit 2; }
  screenshot=$(realpath -m "$2")
fi

export SPEEDCONF_TEST_STARTED=${SPEEDCONF_TEST_STARTED:-$(date +%s)}
script_started=$SPEEDCONF_TEST_STARTED
# shellcheck source=scripts/lib/common.sh
source "$root/scripts/lib/common.sh"
# Each part's wall time, listed at the end, also when a part fails, so that CI's log shows where
# the job's time went. The part under way and those done go on into the second stage.
export SPEEDCONF_PART=${SPEEDCONF_PART:-} SPEEDCONF_PART_STARTED=${SPEEDCONF_PART_STARTED:-}
export SPEEDCONF_PARTS_DONE=${SPEEDCONF_PARTS_DONE:-}
finish_part() {
  [ -n "$SPEEDCONF_PART" ] || return 0
  SPEEDCONF_PARTS_DONE+="$(printf '%6d s  %s' $(($(date +%s) - SPEEDCONF_PART_STARTED)) "$SPEEDCONF_PART")"$'\n'
  SPEEDCONF_PART=
}
part() {
  finish_part
  SPEEDCONF_PART=$1 SPEEDCONF_PART_STARTED=$(date +%s)
  say "$1"
}
list_parts() {
  finish_part
  echo "== windows-test: time by part"
  printf '%s' "$SPEEDCONF_PARTS_DONE"
  printf '%6d s  all of it\n' $(($(date +%s) - SPEEDCONF_TEST_STARTED))
}
# Runs a build step quietly; when it fails, shows the end of what it said.
quiet() {
  local log
  log=$(mktemp)
  "$@" >"$log" 2>&1 || { tail -n 60 "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
}

if [ -z "${SPEEDCONF_WINE_STAGE:-}" ]; then
  trap list_parts EXIT
  part "packages"
  bash scripts/install/install-windows-deps.sh

  # A fresh machine builds Qt once (about half an hour on two idle cores). In CI the build gets
  # what CI's 90 minutes leave after this job's later steps and a margin; when it cannot finish
  # in that time, everything but the window is built and tested, and the run says so.
  # SPEEDCONF_WINDOWS_PRESET=windows-cli leaves Qt and the window out from the start.
  preset=${SPEEDCONF_WINDOWS_PRESET:-windows}
  if [ "$preset" = windows-cli ]; then
    say "without Qt: everything but the window"
  elif qt_dir=$(bash scripts/packaging/build-qt-mingw.sh --check); then
    say "Qt for MinGW-w64 from $qt_dir"
  elif [ -z "${CI:-}" ] || [ -n "${SPEEDCONF_QT_COLD_BUILD:-}" ]; then
    part "Qt for MinGW-w64 (once)"
    qt_dir=$(bash scripts/packaging/build-qt-mingw.sh | tail -n1)
  else
    ci_started=${SPEEDCONF_CI_STARTED:-$(date +%s)}
    # After Qt: the window's build and tests (a fifth of Qt's time), then 10 minutes to spare.
    budget=$(((90 * 60 - 10 * 60 - ($(date +%s) - ci_started)) * 5 / 6))
    part "Qt for MinGW-w64 (once; at most $((budget / 60)) minutes here)"
    echo "windows-test: CI's 90 minutes leave Qt's build $((budget / 60)) minutes, then the window's build" \
      "and tests and 10 minutes to spare. Should Qt not be built by then, its build stops, the window" \
      "is left out and everything else is built and tested under Wine; the run says so and passes."
    if [ "$budget" -gt 0 ] && qt_dir=$(timeout "$budget" bash scripts/packaging/build-qt-mingw.sh | tail -n1) &&
      bash scripts/packaging/build-qt-mingw.sh --check >/dev/null; then
      :
    else
      preset=windows-cli
      echo "windows-test: Qt for MinGW-w64 could not be built in this run's time: the window is not built." >&2
      echo "windows-test: build it once with scripts/packaging/build-qt-mingw.sh (or SPEEDCONF_QT_COLD_BUILD=1)." >&2
    fi
  fi
  [ "$preset" = windows-cli ] || export SPEEDCONF_QT_MINGW_DIR=$qt_dir
  export SPEEDCONF_WINDOWS_BUILD="build/$preset"

  # The simulator runs natively: a Windows program cannot make pseudo-terminals. Its own small
  # build, so that nothing of the window's or the tests' set-up stands in its way.
  part "native build of regsim and line-peer"
  quiet cmake -S . -B build/windows-host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPEEDCONF_WITH_QT=OFF \
    -DSPEEDCONF_BUILD_TESTS=OFF -DSPEEDCONF_BUILD_BENCH=OFF
  quiet cmake --build build/windows-host --target regsim line-peer -j2

  part "cross build ($preset)"
  quiet cmake --preset "$preset" ${SPEEDCONF_QT_MINGW_DIR:+-DSPEEDCONF_QT_MINGW_DIR="$SPEEDCONF_QT_MINGW_DIR"}
  quiet cmake --build --preset "$preset" -j2

  part "zip and installer"
  quiet env SPEEDCONF_WINDOWS_BUILD="$SPEEDCONF_WINDOWS_BUILD" bash scripts/packaging/windows-package.sh

  part "Wine on a virtual display, without the machine's serial ports"
  SPEEDCONF_WINE_STAGE=1 exec bash scripts/dev/run-without-serial-ports.sh \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

work=$(mktemp -d /tmp/speedconf-wine.XXXXXX)
# Wine keeps its server's socket folder under TMPDIR: inside the work folder, it goes with it.
export WINEPREFIX="$work/prefix" TMPDIR="$work/tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX" "$TMPDIR"
regsim_pids=()
stop_all() {
  list_parts
  # Wine first: a pseudo-terminal that closes under the wineserver floods it with hang-ups.
  wineserver -k 2>/dev/null || true
  for pid in "${regsim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${regsim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_all EXIT

# Starts one simulated register for a COM name: start_register COMn REGSIM-ARGUMENTS...
declare -A com_port
start_register() {
  local name=$1 out="$work/regsim.$1"
  shift
  build/windows-host/sim/regsim "$@" >"$out" 2>&1 &
  regsim_pids+=($!)
  for _ in $(seq 50); do
    if [ -s "$out" ]; then
      com_port[$name]="/dev/$(head -n1 "$out")"
      return
    fi
    sleep 0.1
  done
  cat "$out" >&2
  fail "regsim $* printed no port"
}

part "simulated registers"
# Two-digit names too: they open only in the device name space.
start_register COM9 --speed 19200
start_register COM10 --speed 9600
start_register COM12 --speed 9600 --fault vanish
export SPEEDCONF_WINE_PORTS="search=COM9:19200 change=COM10:9600 vanish=COM12:9600"

say "Wine prefix $WINEPREFIX"
# One persistent server whose output goes to a file: Wine's helpers inherit the first program's
# output, so a pipe would wait for the server to exit.
wineserver -p >"$work/wineserver.log" 2>&1
wineboot -i >"$work/wineboot.log" 2>&1

# Whatever Wine found by itself would be a real port: there must be none.
found=$(wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' 2>/dev/null | tr -d '\r' | grep -i 'COM[0-9]' || true)
[ -z "$found" ] || fail "Wine mapped serial ports of this machine: $found"

# Each COM name links to its pseudo-terminal in the prefix's device folder. (Ports given to Wine's
# mount manager instead open as devices that refuse the communications calls.) Wine has no
# devices of the Ports class, so they are registered as Windows has them, where SetupDi lists
# them: COM9 as a device that SERIALCOMM names too, as most drivers do; COM10 as a device alone;
# COM12 under SERIALCOMM alone, for the fallback.
device_ports="COM9 COM10"
serialcomm_ports="COM9 COM12"
export SPEEDCONF_WINE_DEVICE_PORTS=$device_ports
ports_class='{4D36E978-E325-11CE-BFC1-08002BE10318}'
{
  echo "REGEDIT4"
  echo
  echo "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]"
  for name in $serialcomm_ports; do
    printf '"\\\\Device\\\\Serial%d"="%s"\n' $((${name#COM} - 1)) "$name"
  done
  for name in $device_ports; do
    device="HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\ACPI\\PNP0501\\${name#COM}"
    echo
    echo "[$device]"
    echo "\"Class\"=\"Ports\""
    echo "\"ClassGUID\"=\"$ports_class\""
    echo "\"DeviceDesc\"=\"Communications Port\""
    echo "\"FriendlyName\"=\"Communications Port ($name)\""
    echo "\"Mfg\"=\"(Standard port types)\""
    echo "\"Service\"=\"Serial\""
    echo
    echo "[$device\\Device Parameters]"
    echo "\"PortName\"=\"$name\""
    echo "\"ForceFifoEnable\"=dword:00000001"
    echo "\"RxFIFO\"=dword:0000000e"
    echo "\"TxFIFO\"=dword:00000010"
  done
} >"$work/ports.reg"
for name in "${!com_port[@]}"; do
  ln -sfn "${com_port[$name]}" "$WINEPREFIX/dosdevices/${name,,}"
done
wine regedit /S "$(winepath -w "$work/ports.reg")" >>"$work/wineboot.log" 2>&1

# A bare line for the serial device contract: line-peer links a fresh pseudo-terminal at COM20
# for each test and plays its far end, told what to do over a loopback socket.
build/windows-host/tests/win32/line_peer/line-peer "$WINEPREFIX/dosdevices/com20" >"$work/line-peer.out" 2>&1 &
regsim_pids+=($!)
for _ in $(seq 50); do
  [ -s "$work/line-peer.out" ] && break
  sleep 0.1
done
line_peer_port=$(head -n1 "$work/line-peer.out")
[[ $line_peer_port =~ ^[0-9]+$ ]] || { cat "$work/line-peer.out" >&2; fail "line-peer printed no port"; }
export SPEEDCONF_WINE_LINE_PEER="COM20:$line_peer_port"

build=$SPEEDCONF_WINDOWS_BUILD
cli=$build/cli/speedconf-cli.exe
if [ -f "$cli" ]; then
  part "speedconf-cli.exe under Wine"
  # COM10 is a device of the Ports class alone: listed only through SetupDi.
  wine "$cli" ports | tr -d '\r' >"$work/ports.txt"
  for name in "${!com_port[@]}"; do
    grep -qx "$name" "$work/ports.txt" || fail "'ports' did not list $name"
  done
  wine "$cli" --json scan COM9 | tr -d '\r' >"$work/scan.json"
  grep -q '"outcome":"found","port":"COM9","speed":19200' "$work/scan.json" ||
    { cat "$work/scan.json" >&2; fail "'scan COM9' did not find the register at 19200"; }

  # Russian text as a user reads it: in a file, UTF-8; in a console of a Russian Windows (code
  # page 866), the same letters. Wine shows its console on a terminal of ours, in UTF-8.
  wine "$cli" info COM9 --speed 19200 >"$work/info.txt"
  grep -q '^Модель:' "$work/info.txt" || { cat "$work/info.txt" >&2; fail "'info COM9' in a file is not UTF-8"; }
  printf '@chcp 866 >nul\r\n@"%s" info COM9 --speed 19200\r\n' "$(winepath -w "$cli")" >"$work/console.bat"
  LC_ALL=C.UTF-8 timeout 120 script -qec "wine cmd /c $(printf %q "$(winepath -w "$work/console.bat")")" \
    "$work/console.txt" >/dev/null 2>&1 </dev/null
  grep -q 'Модель:' "$work/console.txt" ||
    { cat -v "$work/console.txt" >&2; fail "'info COM9' in a console of code page 866 is garbled"; }
fi

part "tests under Wine"
# Two waits of Wine's without a window manager, paid by every test that opens a window: 2 s for
# the manager whenever a managed window goes away, and 10 s for a desktop process that ended a
# moment after the last program that used it. So the tests' windows are unmanaged, and a console
# that stays open until the end keeps the desktop.
x11_driver='HKCU\Software\Wine\X11 Driver'
wine reg add "$x11_driver" /v Managed /d N /f >>"$work/wineboot.log" 2>&1
mkfifo "$work/desktop-keeper"
wine cmd /k <"$work/desktop-keeper" >"$work/desktop-keeper.log" 2>&1 &
exec 9>"$work/desktop-keeper"
# A program that starts while the console is still starting can wait for ever: on when it answers.
echo "echo desktop-keeper-ready" >&9
for _ in $(seq 100); do
  grep -qs desktop-keeper-ready "$work/desktop-keeper.log" && break
  sleep 0.2
done
# SPEEDCONF_CTEST_ARGS narrows the run for a developer, e.g. "-R app".
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure ${SPEEDCONF_CTEST_ARGS:-}
# The window below as a user sees it, in a frame of Wine's.
wine reg delete "$x11_driver" /v Managed /f >>"$work/wineboot.log" 2>&1

# The installer as an administrator runs it on many machines: silently. The files in place, the
# Start-menu folder and the entry in "Apps"; the programs start from there and do their work;
# the silent uninstaller leaves nothing of it.
part "installer under Wine"
setup=$build/speedconf-setup-x64.exe
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\speedconf'
timeout 300 wine "$setup" /S >>"$work/installer.log" 2>&1 || fail "the installer failed"
installed=$(winepath -u 'C:\Program Files\speedconf')
menu="$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Конфигуратор скорости"
programs=(speedconf-cli.exe)
[ ! -f "$build/app/speedconf.exe" ] || programs+=(speedconf.exe)
for file in "${programs[@]}" README.txt uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer did not put $file in $installed"
done
ls "$menu"/*.lnk >/dev/null 2>&1 || fail "the installer made no Start-menu entry in $menu"
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version\$" ||
  fail "the installer did not register version $version in Apps"
wine "$installed/speedconf-cli.exe" --version | tr -d '\r' | grep -q "$version" ||
  fail "the installed speedconf-cli.exe did not start"
wine "$installed/speedconf-cli.exe" ports | tr -d '\r' | grep -qx COM9 ||
  fail "the installed speedconf-cli.exe did not list the ports"
if [ -f "$installed/speedconf.exe" ]; then
  # A window program has no console: Qt answers --version in a message box, closed here.
  timeout 120 wine "$installed/speedconf.exe" --version >"$work/window-version.txt" 2>&1 &
  version_run=$!
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^speedconf$' | head -n1) || box=
  [ -z "$box" ] || xdotool windowfocus --sync "$box" key Return
  wait "$version_run" || box=
  [ -n "$box" ] || { cat "$work/window-version.txt" >&2; fail "the installed speedconf.exe did not start"; }
fi
# The uninstaller runs on from a copy of itself in the temporary folder: its end is awaited.
timeout 300 wine "$installed/uninstall.exe" /S >>"$work/installer.log" 2>&1 || fail "the uninstaller failed"
for _ in $(seq 120); do
  [ ! -e "$installed" ] && [ ! -e "$menu" ] && break
  sleep 0.5
done
[ ! -e "$installed" ] || fail "the uninstaller left $(find "$installed" -mindepth 1 -maxdepth 1 -printf '%f ')in $installed"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder $menu"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left the entry in Apps"

# The window as a user drives it: list the ports, search them, read the port of the register
# found last from its field through the clipboard. The test registers have been through the
# tests above: COM12's has vanished by now.
if [ ! -f "$build/app/speedconf.exe" ]; then
  say "done, without the window"
  exit 0
fi
part "speedconf.exe under Wine"
wine "$build/app/speedconf.exe" >"$work/speedconf.log" 2>&1 &
window=$(timeout 60 xdotool search --sync --name "Конфигуратор скорости" | head -n1) ||
  fail "the window of speedconf.exe did not appear"
sleep 1
# Without a window manager Wine draws the frame itself, inside the X window: the form (578 x 383)
# sits below the caption, framed alike on three sides.
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT
frame=$(((WIDTH - 578) / 2))
caption=$((HEIGHT - 383 - frame))
form_left=$frame form_top=$caption
source scripts/dev/window-clicks.sh
search_through_window 240 || fail "the window's search did not end"
sleep 3  # the window repaints where the box was
if [ -n "$screenshot" ]; then
  mkdir -p "$(dirname "$screenshot")"
  import -window "$window" "$screenshot"
  say "screenshot $screenshot"
fi
click_port_field
xdotool key ctrl+a ctrl+c
sleep 1
found=$(timeout 10 xclip -o -selection clipboard 2>/dev/null || true)
[ "$found" = COM10 ] || fail "the window's search ended on \"$found\", not on the register at COM10"

say "done"
