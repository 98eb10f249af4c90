#!/usr/bin/env bash
# Installs what is missing, builds the terminal and its tools (no sanitizers) in ./build and starts it with
# its home folder in build/home. Without a display it runs under Xvfb, saves a picture of the main window and
# says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${BUILD_DIR:-build}
# Configured once: the build re-runs the configuration by itself when a CMake file changes, so a start
# does not repeat Qt's package checks (among them its "Could NOT find XKB" note, harmless here).
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_SANITIZE=OFF
cmake --build "$BUILD" --target quotestation testbroker democonfig exportclient -j"$(nproc)"
BIN="$PWD/$BUILD/src/quotestation"
HOME_DIR="$PWD/$BUILD/home"
mkdir -p "$HOME_DIR"

# The local test broker with its demo account (login "demo", password "demo123"). The broker keeps its
# accounts in memory: the demo account starts afresh (balance, orders, positions) at every start.
# At every start the settings file's servers are pointed at the broker (other settings stay as the user
# left them); on the first start the file also gets the demo's settings (English, a preset lot kind) and a
# default configuration, an FX quote table above an EURUSD chart, that opens at the login (File > Save
# keeps the user's own windows in it).
BROKER_PORT=${BROKER_PORT:-18080}
"$PWD/$BUILD/tools/testbroker/testbroker" --port "$BROKER_PORT" &
BROKER_PID=$!
trap 'kill "$BROKER_PID" 2>/dev/null || true' EXIT
"$PWD/$BUILD/tools/democonfig/democonfig" --settings "$HOME_DIR/KL_setup.ini" --port "$BROKER_PORT"
if [ ! -f "$HOME_DIR/DefDesktop.bv" ] && grep -q '^LoadDefDesktop=1' "$HOME_DIR/KL_setup.ini"; then
  "$PWD/$BUILD/tools/democonfig/democonfig" --out "$HOME_DIR/DefDesktop.bv" ||
    echo "The demo's default configuration could not be written; the terminal starts without it."
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the terminal; home folder $HOME_DIR"
  "$BIN" --home "$HOME_DIR" "$@"
  exit $?
fi

SHOT="$PWD/$BUILD/screenshot.png"
rm -f "$SHOT"
echo "No display: starting the terminal under Xvfb; home folder $HOME_DIR"
xvfb-run -a -s "-screen 0 1280x800x24" "$BIN" --home "$HOME_DIR" --screenshot "$SHOT" "$@"
echo "The main window after start-up: $SHOT"
