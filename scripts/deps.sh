#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail
PKGS=(g++ clang libclang-rt-14-dev cmake ninja-build ccache qt6-base-dev qtkeychain-qt6-dev libgtest-dev googletest libbenchmark-dev
      libgl-dev qt6-multimedia-dev qt6-svg-dev qt6-translations-l10n xvfb xauth gnome-keyring dbus dbus-user-session tinyproxy dante-server microsocks openbox libxcb1-dev iproute2 zlib1g-dev)
missing=()
SUDO=""
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: every package is installed"
else
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "deps: missing packages and no sudo; as root run:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The proxies are started by the tests themselves, never as system services. A package's install starts
# its service: stop it then, and only then, so that a proxy the user runs is left alone.
for pair in tinyproxy:tinyproxy dante-server:danted; do
  pkg=${pair%%:*} svc=${pair#*:}
  [[ " ${missing[*]} " == *" $pkg "* ]] || continue
  (command -v systemctl >/dev/null && $SUDO systemctl stop "$svc" 2>/dev/null) || true
  (command -v service >/dev/null && $SUDO service "$svc" stop >/dev/null 2>&1) || true
done
