#!/usr/bin/env bash
# Makes, beside each other in the build folder, speedconf-windows-x64.zip (speedconf.exe and
# speedconf-cli.exe, each one self-contained file, with a short read-me in Russian and English)
# and speedconf-setup-x64.exe, the installer of the same files (NSIS). Installs and builds what
# is missing first (the first run on a machine builds Qt for MinGW-w64, half an hour or more).
# With SPEEDCONF_WINDOWS_BUILD=build/<preset>, packages that build as it stands instead (as
# scripts/ci/windows-test.sh does, without the window where Qt is not built).
# Prints the zip's and the installer's paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

build=${SPEEDCONF_WINDOWS_BUILD:-}
if [ -z "$build" ]; then
  bash scripts/install/install-windows-deps.sh >&2
  SPEEDCONF_QT_MINGW_DIR=$(bash scripts/packaging/build-qt-mingw.sh | tail -n1)
  export SPEEDCONF_QT_MINGW_DIR
  cmake --preset windows -DSPEEDCONF_QT_MINGW_DIR="$SPEEDCONF_QT_MINGW_DIR" >/dev/null
  cmake --build --preset windows --target speedconf speedconf-cli -j2 >/dev/null
  build=build/windows
fi
build=$(realpath "$build")

stage=$build/package/speedconf
rm -rf "$stage"
mkdir -p "$stage"
window=()
for program in "$build/app/speedconf.exe" "$build/cli/speedconf-cli.exe"; do
  [ -f "$program" ] || continue
  x86_64-w64-mingw32-strip -o "$stage/$(basename "$program")" "$program"
done
[ -f "$stage/speedconf-cli.exe" ] || { echo "windows-package: no speedconf-cli.exe in $build" >&2; exit 1; }
[ ! -f "$stage/speedconf.exe" ] || window=(-DWINDOW)
# Notepad and every other Windows editor read UTF-8 with its mark; the lines end as Windows
# ends them.
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' docs/windows-readme.txt
} >"$stage/README.txt"

zip="$build/speedconf-windows-x64.zip"
rm -f "$zip"
(cd "$(dirname "$stage")" && cmake -E tar cf "$zip" --format=zip speedconf)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
setup="$build/speedconf-setup-x64.exe"
makensis -V2 -WX -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/windows-resources/speedconf.ico" \
  -DOUTFILE="$setup" "${window[@]}" packaging/windows/speedconf.nsi >&2
echo "$zip"
echo "$setup"
