#!/usr/bin/env bash
# Installs what is missing, builds the terminal (no sanitizers) in ./build and starts it with its home
# folder in build/home. Without a display it runs under Xvfb, saves a picture of the main window and
# says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_SANITIZE=OFF
cmake --build "$BUILD" --target quotestation testbroker democonfig -j"$(nproc)"
BIN="$PWD/$BUILD/src/quotestation"
HOME_DIR="$PWD/$BUILD/home"
mkdir -p "$HOME_DIR"

# The local test broker with its demo account (login "demo", password "demo123"), and on the first start
# a settings file that points the terminal at it and a default configuration, an FX quote table beside an
# EURUSD chart, that opens at the login (File > Save keeps the user's own windows in it).
BROKER_PORT=${BROKER_PORT:-18080}
"$PWD/$BUILD/tools/testbroker/testbroker" --port "$BROKER_PORT" &
BROKER_PID=$!
trap 'kill "$BROKER_PID" 2>/dev/null || true' EXIT
if [ ! -f "$HOME_DIR/KL_setup.ini" ]; then
  printf '[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:%s\r\nLastConnect=127.0.0.1:%s\r\nAddress1=127.0.0.1\r\nAddress2=127.0.0.1\r\nAddress3=127.0.0.1\r\nPort1=:%s\r\nPort2=:%s\r\nPort3=:%s\r\n[Settings]\r\nDemoAccount=1\r\nProxyType=0\r\nProxyHost=\r\nLoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n' \
    "$BROKER_PORT" "$BROKER_PORT" "$BROKER_PORT" "$BROKER_PORT" "$BROKER_PORT" > "$HOME_DIR/KL_setup.ini"
fi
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
