#!/usr/bin/env bash
# Makes build/windows/speedconf-windows-x64.zip: speedconf.exe and speedconf-cli.exe, each one
# self-contained file, with a short read-me in Russian and English. Installs and builds what is
# missing first (the first run on a machine builds Qt for MinGW-w64, half an hour or more).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-windows-deps.sh >&2
SPEEDCONF_QT_MINGW_DIR=$(bash scripts/build-qt-mingw.sh | tail -n1)
export SPEEDCONF_QT_MINGW_DIR
cmake --preset windows -DSPEEDCONF_QT_MINGW_DIR="$SPEEDCONF_QT_MINGW_DIR" >/dev/null
cmake --build --preset windows --target speedconf speedconf-cli -j2 >/dev/null

stage=build/windows/package/speedconf
rm -rf "$stage"
mkdir -p "$stage"
for program in build/windows/app/speedconf.exe build/windows/cli/speedconf-cli.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$(basename "$program")" "$program"
done
# Notepad and every other Windows editor read UTF-8 with its mark; the lines end as Windows
# ends them.
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' docs/windows-readme.txt
} >"$stage/README.txt"

zip="$root/build/windows/speedconf-windows-x64.zip"
rm -f "$zip"
(cd "$(dirname "$stage")" && cmake -E tar cf "$zip" --format=zip speedconf)
echo "$zip"
