#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-home.sh
# What of the user's home the run could touch, as it is before the run: the run must leave it so. The
# stamp dates the rest, which only the user's other programs change meanwhile.
USER_HOME=${HOME:-}
if [ -n "$USER_HOME" ]; then
  before=$(user_home_listing "$USER_HOME")
  stamp=$(mktemp)
  trap 'rm -f "$stamp"' EXIT
fi
bash scripts/deps.sh
# Relative to the checkout, or absolute.
BUILD=$(absolute_dir "${BUILD_DIR:-build-ci}")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTL_SANITIZE=ON -DTL_BUILD_TESTS=ON -DTL_BUILD_BENCH=ON
cmake --build "$BUILD" -j"$(nproc)"
# The fuzz targets run under CI, or when asked for with FUZZ_SECONDS (seconds per target): a re-run of the
# tests on a developer's machine stays quick.
# CI's run takes a fixed seed, so that it checks what the run before landing checked.
if [ -f fuzz/run.sh ] && { [ "${CI:-}" = true ] || [ -n "${FUZZ_SECONDS:-}" ]; }; then
  # 30 s a target keeps the whole CI run short; longer runs are a developer's, with FUZZ_SECONDS.
  if [ "${CI:-}" = true ]; then FUZZ_SEED=${FUZZ_SEED:-1} FUZZ_SECONDS=${FUZZ_SECONDS:-30} bash fuzz/run.sh; else bash fuzz/run.sh; fi
fi
# The tests and the keyring daemon run in a home of the run's own, made afresh each run: HOME,
# XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR all point into it (scripts/test-home.sh).
# Each test program takes a folder of its own inside it (tests/support/TestMain.cpp).
enter_test_home "$BUILD/test-home"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The keyring tests need a session bus with an unlocked Secret Service; a keyring that does not start
# (no writable HOME, for one) fails the run instead of leaving those tests on their memory-only path. The
# daemon makes and unlocks the login keyring of the run's home, never the user's.
status=0
BUILD=$BUILD dbus-run-session -- bash -c '
  set -e
  # The daemon exits 0 even when it cannot start; only its control socket tells. It prints the folder of
  # the socket only when that is not keyring/ in the runtime folder.
  printed=$(printf PASS | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null || true)
  control=$(sed -n "s/^GNOME_KEYRING_CONTROL=//p" <<<"$printed")
  if [ ! -S "${control:-$XDG_RUNTIME_DIR/keyring}/control" ]; then
    echo "test: gnome-keyring-daemon did not start (HOME=${HOME:-unset} must be a writable folder)" >&2
    exit 1
  fi
  cd "$BUILD" && ctest --output-on-failure -j"$(nproc)"
' || status=$?
if [ -n "$USER_HOME" ]; then
  others=$(other_home_changes "$USER_HOME" "$stamp")
  [ -z "$others" ] || echo "test: changed meanwhile by other programs, not checked: $others" >&2
  after=$(user_home_listing "$USER_HOME")
  if [ "$before" != "$after" ]; then
    echo "test: the run changed the user's Qt settings, the terminal's folders or the keyrings:" >&2
    diff <(echo "$before") <(echo "$after") | grep '^[<>]' >&2 || true
    exit 1
  fi
fi
exit "$status"
