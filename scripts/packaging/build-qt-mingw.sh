#!/usr/bin/env bash
# Builds a static Qt 6 for 64-bit Windows with Debian's MinGW-w64, from Debian 12's own qt6-base
# source, once per machine: the window's Windows build links against it. Only what the window
# and its tests use (Core, Gui, Widgets, Test and the windows platform plugin). The host tools
# (moc, uic, rcc) come from Debian's native Qt of the same version.
# The result lives outside every build tree, keyed by the Qt version, and is reused as long as
# its stamp file is there: the stamp is written only when the whole build has succeeded.
# Prints the install folder on its last line. SPEEDCONF_QT_MINGW_DIR overrides the folder.
# With --check it builds nothing: it prints the folder and succeeds only when Qt is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

qt_version=6.4.2
prefix=${SPEEDCONF_QT_MINGW_DIR:-/var/cache/speedconf/qt-$qt_version-mingw-w64}
stamp="$prefix/.speedconf-built"
jobs=${SPEEDCONF_QT_JOBS:-2}

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi
if [ "${1:-}" = --check ]; then
  echo "$prefix"
  exit 1
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

say_fd=2
# shellcheck source=scripts/lib/common.sh
source "$root/scripts/lib/common.sh"

say "packages"
bash "$root/scripts/install/install-packages.sh" cmake ninja-build g++-mingw-w64-x86-64-posix dpkg-dev perl \
  qt6-base-dev qt6-base-dev-tools >&2

# The source comes from Debian's archive: a deb-src entry for bookworm, added once.
sources=/etc/apt/sources.list.d/speedconf-bookworm-src.sources
if ! grep -qs '^Types:.*deb-src' "$sources"; then
  say "deb-src entry $sources"
  "${sudo_cmd[@]}" tee "$sources" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${sudo_cmd[@]}" apt-get update -qq >&2
fi

work="$prefix.work"
mkdir -p "$work"
source_dir=$(find "$work" -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -n1)
if [ -z "$source_dir" ] || [ ! -f "$source_dir/CMakeLists.txt" ]; then
  say "source of qt6-base $qt_version"
  rm -rf "$work"/qt6-base*
  version=$(apt-cache showsrc qt6-base | sed -n "s/^Version: \($qt_version+.*\)/\1/p" | head -n1)
  [ -n "$version" ] || { echo "build-qt-mingw: no qt6-base $qt_version source in the archive" >&2; exit 1; }
  (cd "$work" && apt-get source -qq "qt6-base=$version" >&2)
  source_dir=$(find "$work" -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -n1)
fi

build_dir="$work/build"
say "configure ($source_dir)"
# A build folder left by a failed run is configured again and goes on where it stopped.
# Debian's repacked source lacks the tablet header, hence no tablet events. Everything the
# window does not use is off, to keep the build short.
cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64-compilers.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_opengl=OFF -DINPUT_opengl=no \
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF -DFEATURE_directwrite=OFF \
  -DFEATURE_vulkan=OFF \
  -DFEATURE_sql_sqlite=OFF \
  >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; exit 1; }

say "build (-j$jobs)"
cmake --build "$build_dir" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { grep -n -m 20 -B 2 -A 8 'error' "$work/build.log" >&2 || tail -n 60 "$work/build.log" >&2; exit 1; }

say "install into $prefix"
cmake --install "$build_dir" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
# The logs stay beside the result; the source and the objects go.
rm -rf "$build_dir" "$source_dir"
date -u +"%Y-%m-%dT%H:%M:%SZ built in $(($(date +%s) - script_started)) s" >"$stamp"
say "done"
echo "$prefix"
