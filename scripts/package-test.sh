#!/usr/bin/env bash
# Builds the Debian package, checks what it holds, then installs it with apt on a fresh Debian 12
# system (a throw-away chroot) and runs both programs there. Needs root and Debian's mirror the
# first time; later runs reuse the cached system and packages.
set -euo pipefail
cd "$(dirname "$0")/.."
check_name="package check"
source scripts/lib/bookworm-chroot.sh
source scripts/lib/build-package.sh

require_root

build_package

echo "== what the package holds"
expected="./usr/bin/speedconf
./usr/bin/speedconf-cli
./usr/share/applications/speedconf.desktop
./usr/share/icons/hicolor/scalable/apps/speedconf.svg
./usr/share/man/man1/speedconf-cli.1.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
[ "$files" = "$expected" ] || fail "unexpected files:"$'\n'"$files"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

echo "== installing it on a fresh Debian 12 system"
enter_chroot
cp "$deb" "$chroot_root/tmp/"
apt_log=$chroot_root/tmp/apt.log
chroot_install "./tmp/${deb##*/}" desktop-file-utils >"$apt_log" 2>&1 ||
  fail "apt could not install the package:"$'\n'"$(tail -20 "$apt_log")"

expect_output() {  # expect_output TEXT COMMAND...: the command succeeds and prints TEXT
  local expected=$1 output
  shift
  output=$(in_chroot "$@" 2>&1) || fail "$* failed: $output"
  [[ $output == *"$expected"* ]] || fail "$* printed: $output"
  echo "$* -> ok"
}
expect_output "speedconf-cli $version" speedconf-cli --version
expect_output "speedconf $version" QT_QPA_PLATFORM=offscreen speedconf --version
expect_output "" desktop-file-validate /usr/share/applications/speedconf.desktop
if $chroot_has_ptys; then
  expect_output "found" speedconf-cli --demo scan
else
  echo "speedconf-cli --demo scan: skipped, no pseudo-terminals in this chroot"
fi
echo "package check passed: $deb"
