#!/usr/bin/env bash
# Takes docs/window.png: the window after a search of the demo registers, on a virtual display.
# Usage: bash scripts/dev/window-screenshot.sh [build-dir]   (needs xvfb-run, xdotool, ImageMagick)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"

if [ -z "${SCREENSHOT_INSIDE_XVFB:-}" ]; then
  SCREENSHOT_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build"
fi

"$build/app/speedconf" --demo &
tool=$!
trap 'kill "$tool" 2>/dev/null || true' EXIT

window=$(xdotool search --sync --name "Конфигуратор скорости" | head -n1)
source scripts/dev/window-clicks.sh
# The search of the demo ports ends with a message box; confirm it, then photograph the window.
search_through_window 120 || { echo "the search did not end" >&2; exit 1; }
sleep 1
mkdir -p docs
import -window "$window" docs/window.png
echo "docs/window.png"
