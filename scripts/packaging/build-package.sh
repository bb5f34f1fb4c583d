# shellcheck shell=bash
# Sourced: builds both Debian packages from the default preset and sets $version, $deb_cli
# (speedconf-cli, no Qt) and $deb_window (speedconf, the window).
build_package() {
  local build=build/default
  bash scripts/install/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build "$build" --target speedconf speedconf-cli speedconf_man_page >/dev/null
  rm -f "$build"/speedconf*_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
  version=$(sed -n 's/^project(speedconf VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  deb_cli=$build/speedconf-cli_${version}_amd64.deb
  deb_window=$build/speedconf_${version}_amd64.deb
  local deb
  for deb in "$deb_cli" "$deb_window"; do
    [ -f "$deb" ] || { echo "cpack made no $deb" >&2; return 1; }
  done
}
