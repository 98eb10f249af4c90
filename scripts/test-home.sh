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

# What of the user's home a test run could touch, relative to the home: Qt's settings (the file dialog's
# history and side bar), the terminal's and the test programs' own folders, and the keyrings. Patterns
# are globs.
WATCHED_HOME_ENTRIES=(.config/QtProject.conf .config/quotestation '.config/test_*' .local/share/quotestation
  '.local/share/test_*' .local/share/keyrings)

# Absolute form of a folder given relative to the current one, or already absolute.
absolute_dir() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}

# One line per entry, and a checksum per readable file, of what a run could touch: the same listing
# before and after a run shows that the run left it alone.
user_home_listing() {
  local home=$1 entry path
  for entry in "${WATCHED_HOME_ENTRIES[@]}"; do
    # The glob is expanded here; a pattern that matches nothing stays as it is and is listed absent.
    for path in "$home"/$entry; do
      if [ ! -e "$path" ]; then
        echo "absent $path"
        continue
      fi
      find "$path" -printf '%y %m %p\n' 2>/dev/null | LC_ALL=C sort || true
      find "$path" -type f -readable -print0 2>/dev/null | LC_ALL=C sort -z | xargs -0 -r sha256sum 2>/dev/null || true
    done
  done
}

# The entries of ~/.config and ~/.local/share, other than those a run could touch, that changed since
# the stamp file was made, on one line: programs of the desktop write there while the tests run.
other_home_changes() {
  local home=$1 stamp=$2 top entry changed=()
  while IFS= read -r top; do
    for entry in "${WATCHED_HOME_ENTRIES[@]}"; do
      # shellcheck disable=SC2254 # the entry is a pattern
      case $top in $entry) continue 2 ;; esac
    done
    changed+=("~/$top")
  done < <(find "$home/.config" "$home/.local/share" -mindepth 1 -newer "$stamp" -print 2>/dev/null |
    awk -v home="$home/" 'index($0, home) == 1 {
      n = split(substr($0, length(home) + 1), p, "/")
      print (p[1] == ".local") ? p[1] "/" p[2] "/" p[3] : p[1] "/" p[2]
    }' | LC_ALL=C sort -u)
  [ ${#changed[@]} -eq 0 ] || echo "${changed[*]}"
}
