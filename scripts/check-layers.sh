#!/usr/bin/env bash
# Fails when a source folder includes a folder above it: the libraries link only downward.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [platform]="platform"
  [connection]="platform connection"
  [texts]="platform connection texts"
  [forms]="platform connection texts forms"
  [market]="platform connection texts forms market"
  [trading]="platform connection texts forms market trading"
  [charts]="platform connection texts forms market trading charts"
  [newschat]="platform connection texts forms newschat"
)
bad=0
for dir in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    # Matched in the shell: a process per include line made the check take most of a minute.
    [[ $line =~ \#include\ +\"([a-z]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    case " ${allowed[$dir]} " in
      *" $target "*) ;;
      *) echo "upward include: $line"; bad=1 ;;
    esac
  done < <(grep -rnE '^#include +"[a-z]+/' "src/$dir" || true)
done
exit $bad
