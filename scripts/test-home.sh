# Sourced by the scripts that run tests. Nothing a test run does may read or write the user's own files:
# Qt's settings (the file dialog's history and side bar), the keyring and the per-user folders.

# Points HOME and the XDG folders into a new, empty folder DIR (what was there is removed). TL_TEST_HOME
# tells the test programs that they run inside such a home.
enter_test_home() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/.config" "$dir/.local/share" "$dir/.cache" "$dir/runtime"
  # The runtime folder holds the keyring's sockets: the owner's alone, as the XDG rules ask.
  chmod 700 "$dir" "$dir/runtime"
  export HOME="$dir" XDG_CONFIG_HOME="$dir/.config" XDG_DATA_HOME="$dir/.local/share" \
    XDG_CACHE_HOME="$dir/.cache" XDG_RUNTIME_DIR="$dir/runtime" TL_TEST_HOME="$dir"
}

# One line per entry, and a checksum per readable file, of the user's settings and keyrings: the same
# listing before and after a run shows that the run left them alone.
user_home_listing() {
  local home=$1 dir
  for dir in "$home/.config" "$home/.local/share/keyrings"; do
    if [ ! -e "$dir" ]; then
      echo "absent $dir"
      continue
    fi
    find "$dir" -printf '%y %m %p\n' 2>/dev/null | LC_ALL=C sort || true
    find "$dir" -type f -readable -print0 2>/dev/null | LC_ALL=C sort -z | xargs -0 -r sha256sum 2>/dev/null || true
  done
}
