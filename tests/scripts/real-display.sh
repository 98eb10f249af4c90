#!/usr/bin/env bash
# Runs a test program on a display of its own, as users run the terminal: an X server (Xvfb, one screen of
# 1280 x 800) with openbox placing and stacking the windows, or with no window manager (--no-wm), and the
# program on Qt's xcb platform.
# Without Xvfb or openbox the run is skipped (exit 77); under CI (CI=true) it fails, so that the check never
# goes missing unseen.
#   real-display.sh [--no-wm] PROGRAM [ARGS...]
set -u
wm=openbox
if [ "${1:-}" = --no-wm ]; then
  wm=
  shift
fi
needed=(Xvfb)
[ -n "$wm" ] && needed+=("$wm")
for tool in "${needed[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "real-display: $tool is not installed (scripts/deps.sh installs it)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/real-display-XXXXXX")
xvfb=
wmpid=
finish() {
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT

# Waits for the sign a started program gives (a file test: -s FILE or -e FILE) while it runs, up to 60 s: a
# loaded machine starts a server slowly. Without it the run ends with the program's log.
await_start() {
  local check=$1 file=$2 pid=$3 name=$4 log=$5
  for _ in $(seq 600); do
    [ "$check" "$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$check" "$file" ] && return 0
  echo "real-display: $name did not start:" >&2
  cat "$log" >&2
  exit 1
}

# Xvfb picks a free display itself and writes its number once it takes connections: runs side by side
# never meet on one display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
await_start -s "$dir/display" "$xvfb" Xvfb "$dir/xvfb.log"
export DISPLAY=":$(head -n1 "$dir/display")"

if [ -n "$wm" ]; then
  # openbox runs its start-up command once it manages the screen; windows mapped before would go unmanaged.
  openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/wm.log" 2>&1 &
  wmpid=$!
  await_start -e "$dir/wm-ready" "$wmpid" openbox "$dir/wm.log"
fi

# The test program keeps the platform it is given here instead of its offscreen one.
QT_QPA_PLATFORM=xcb TL_TEST_PLATFORM=xcb TL_TEST_WM="${wm:-none}" "$@"
