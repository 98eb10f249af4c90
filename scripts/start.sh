#!/usr/bin/env bash
# Installs what is missing, builds the terminal (no sanitizers) in ./build and starts it with its home
# folder in build/home. Without a display it runs under Xvfb, saves a picture of the main window and
# says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_SANITIZE=OFF
cmake --build "$BUILD" --target quotestation -j"$(nproc)"
BIN="$PWD/$BUILD/src/quotestation"
HOME_DIR="$PWD/$BUILD/home"
mkdir -p "$HOME_DIR"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the terminal; home folder $HOME_DIR"
  exec "$BIN" --home "$HOME_DIR" "$@"
fi

SHOT="$PWD/$BUILD/screenshot.png"
rm -f "$SHOT"
echo "No display: starting the terminal under Xvfb; home folder $HOME_DIR"
xvfb-run -a -s "-screen 0 1280x800x24" "$BIN" --home "$HOME_DIR" --screenshot "$SHOT" "$@"
echo "The main window after start-up: $SHOT"
