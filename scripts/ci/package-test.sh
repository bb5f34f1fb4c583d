#!/usr/bin/env bash
# Builds both Debian packages, checks what they hold and runs lintian on them, then installs them
# with apt on a fresh Debian 12 system (a throw-away chroot): speedconf-cli alone first, which
# must bring no Qt, then the window. Needs root and Debian's mirror the first time; later runs
# reuse the cached system and packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
script_name="package check"
# shellcheck source=scripts/lib/common.sh
source scripts/lib/common.sh
source scripts/lib/bookworm-chroot.sh
source scripts/packaging/build-package.sh

require_root

build_package

echo "== what the packages hold"
expect_files() {  # expect_files DEB FILE...: the package holds exactly these files
  local deb=$1 files
  shift
  files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
  [ "$files" = "$(printf '%s\n' "$@" | sort)" ] || fail "unexpected files in $deb:"$'\n'"$files"
}
expect_files "$deb_cli" ./usr/bin/speedconf-cli ./usr/share/man/man1/speedconf-cli.1.gz \
  ./usr/share/doc/speedconf-cli/copyright ./usr/share/doc/speedconf-cli/changelog.gz
expect_files "$deb_window" ./usr/bin/speedconf ./usr/share/man/man1/speedconf.1.gz \
  ./usr/share/applications/speedconf.desktop ./usr/share/icons/hicolor/scalable/apps/speedconf.svg \
  ./usr/share/doc/speedconf/copyright ./usr/share/doc/speedconf/changelog.gz
cli_depends=$(dpkg-deb -f "$deb_cli" Depends)
[[ $cli_depends == *libstdc++6* && $cli_depends != *qt* ]] ||
  fail "speedconf-cli must need the C++ library and no Qt: $cli_depends"
window_depends=$(dpkg-deb -f "$deb_window" Depends)
for needed in libqt6widgets6 "speedconf-cli (= $version)"; do
  [[ $window_depends == *"$needed"* ]] || fail "speedconf lacks the dependency $needed: $window_depends"
done

echo "== lintian"
bash scripts/install/install-deps.sh lintian >/dev/null
lintian --fail-on error,warning --tag-display-limit 0 "$deb_cli" "$deb_window" ||
  fail "lintian finds errors or warnings"

echo "== installing them on a fresh Debian 12 system"
enter_chroot
cp "$deb_cli" "$deb_window" "$chroot_root/tmp/"
apt_log=$chroot_root/tmp/apt.log
install_in_chroot() {
  chroot_install "$@" >"$apt_log" 2>&1 ||
    fail "apt could not install $*:"$'\n'"$(tail -20 "$apt_log")"
}

expect_output() {  # expect_output TEXT COMMAND...: the command succeeds and prints TEXT
  local expected=$1 output
  shift
  output=$(in_chroot "$@" 2>&1) || fail "$* failed: $output"
  [[ $output == *"$expected"* ]] || fail "$* printed: $output"
  echo "$* -> ok"
}

install_in_chroot "./tmp/${deb_cli##*/}"
# shellcheck disable=SC2016  # dpkg-query's own format, not the shell's
qt=$(in_chroot dpkg-query -W -f '${Package}\n' | grep -i qt || true)
[ -z "$qt" ] || fail "speedconf-cli brought Qt along: $qt"
expect_output "speedconf-cli $version" speedconf-cli --version
if $chroot_has_ptys; then
  expect_output "found" speedconf-cli --demo scan
else
  echo "speedconf-cli --demo scan: skipped, no pseudo-terminals in this chroot"
fi

install_in_chroot "./tmp/${deb_window##*/}" desktop-file-utils man-db
expect_output "speedconf $version" QT_QPA_PLATFORM=offscreen speedconf --version
expect_output "" desktop-file-validate /usr/share/applications/speedconf.desktop
for page in speedconf-cli speedconf; do
  expect_output "${page^^}(1)" man -P cat "$page"
done
echo "package check passed: $deb_cli $deb_window"
