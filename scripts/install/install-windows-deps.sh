#!/usr/bin/env bash
# Installs what the Windows build and its run under Wine need, from Debian 12's packages, and
# nothing of the native build's Qt tools, sanitizers or benchmarks. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build git ccache
  # MinGW-w64 with the posix thread model, so std::thread and std::mutex work.
  g++-mingw-w64-x86-64-posix
  # Qt for MinGW is built from Debian's qt6-base source (scripts/packaging/build-qt-mingw.sh), with
  # Debian's native Qt of the same version for moc, uic and rcc.
  dpkg-dev perl qt6-base-dev qt6-base-dev-tools
  # Header-only libraries of the command line; GoogleTest's sources, built by the cross build.
  libcli11-dev nlohmann-json3-dev googletest
  # Wine, a virtual display for the window, and what drives and photographs it.
  wine wine64 xvfb xauth xdotool xclip imagemagick fonts-dejavu-core
  # The installer; librsvg2-bin draws the icon of the .deb at the sizes Windows shows.
  nsis librsvg2-bin
)
exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
