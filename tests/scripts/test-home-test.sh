#!/usr/bin/env bash
# The home check of scripts/test.sh on a made-up user home: a change that a test run could have made fails
# it; what the user's other programs change meanwhile is only named.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/test-home.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() { # name, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failed=1
  fi
}

# A desktop user's home, last written two minutes ago; the stamp is a minute old.
make_home() {
  local home=$1
  mkdir -p "$home/.config/quotestation" "$home/.config/editor" "$home/.local/share/keyrings" \
    "$home/.local/share/browser" "$home/.local/share/quotestation"
  echo "[FileDialog]" >"$home/.config/QtProject.conf"
  echo "a" >"$home/.config/quotestation/state"
  echo "font=9" >"$home/.config/editor/settings"
  echo "key" >"$home/.local/share/keyrings/login.keyring"
  echo "page" >"$home/.local/share/browser/history"
  echo "x" >"$home/.local/share/recently-used.xbel"
  find "$home" -exec touch -d '2 minutes ago' {} +
  touch -d '1 minute ago' "$home.stamp"
}

# name | what happens during the run | whether the check fails | the other programs' changes named
cases=(
  "Qt's file dialog state|echo '[FileDialog]x' >\"\$h/.config/QtProject.conf\"|changed|"
  "the terminal's settings folder|echo b >\"\$h/.config/quotestation/state\"|changed|"
  "the terminal's data folder|touch \"\$h/.local/share/quotestation/new\"|changed|"
  "a test program's own folder|mkdir \"\$h/.config/test_market\"|changed|"
  "a keyring|echo other >\"\$h/.local/share/keyrings/login.keyring\"|changed|"
  "a keyring's mode|chmod 600 \"\$h/.local/share/keyrings/login.keyring\"|changed|"
  "an editor and a browser|echo font=10 >\"\$h/.config/editor/settings\"; echo more >>\"\$h/.local/share/browser/history\"; touch \"\$h/.local/share/recently-used.xbel\"|same|~/.config/editor ~/.local/share/browser ~/.local/share/recently-used.xbel"
  "a new program's folder|mkdir -p \"\$h/.config/newapp\"; echo 1 >\"\$h/.config/newapp/rc\"|same|~/.config/newapp"
  "nothing|true|same|"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name action want others <<<"$row"
  n=$((n + 1))
  h="$work/home$n"
  make_home "$h"
  before=$(user_home_listing "$h")
  eval "$action"
  [ "$before" = "$(user_home_listing "$h")" ] && got=same || got=changed
  check "$name: check" "$want" "$got"
  check "$name: named" "$others" "$(other_home_changes "$h" "$h.stamp")"
done

# The build folder as given, relative to the checkout or absolute.
check "relative build folder" "$PWD/build-ci" "$(absolute_dir build-ci)"
check "absolute build folder" "/tmp/some build" "$(absolute_dir "/tmp/some build")"

exit $failed
