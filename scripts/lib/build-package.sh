# Sourced: builds the Debian package from the default preset and sets $version and $deb.
build_package() {
  local build=build/default
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build "$build" --target speedconf speedconf-cli speedconf_man_page >/dev/null
  rm -f "$build"/speedconf_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
  version=$(sed -n 's/^project(speedconf VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  deb=$build/speedconf_${version}_amd64.deb
  [ -f "$deb" ] || { echo "cpack made no $deb" >&2; return 1; }
}
