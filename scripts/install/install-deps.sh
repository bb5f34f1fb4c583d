#!/usr/bin/env bash
# Installs every build and test dependency from Debian 12's packages.
# Safe to run again: what is installed already is skipped. Packages named as arguments are
# installed as well.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6svg6
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  xvfb xauth
  # The window asks the X display whether it answers before Qt does.
  libxcb1-dev
  fonts-dejavu-core fonts-dejavu-extra
  # The Qt Designer plugin: Qt Designer's CMake package needs the OpenGL module's; the rest
  # runs Qt Designer with the plugin for scripts/dev/designer-screenshot.sh.
  libqt6opengl6-dev designer-qt6 xdotool imagemagick
  # cpack's Debian generator reads the programs' architecture with `file`.
  file
  # scripts/ci/fault-injection.sh fails system calls with strace's inject.
  strace python3
  "$@"
)

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
