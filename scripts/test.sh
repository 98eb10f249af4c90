#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${BUILD_DIR:-build-ci}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTL_SANITIZE=ON -DTL_BUILD_TESTS=ON -DTL_BUILD_BENCH=ON
cmake --build "$BUILD" -j"$(nproc)"
if [ -f fuzz/run.sh ]; then bash fuzz/run.sh; fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The keyring test needs a session bus with an unlocked Secret Service.
dbus-run-session -- bash -c '
  printf PASS | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  cd "'"$BUILD"'" && ctest --output-on-failure -j"$(nproc)"
'
