#!/usr/bin/env bash
# Writes resources/startup-order.txt: the functions of the terminal's own code that its start runs up to the
# first paint of the main window, on a fresh home folder and on one that a start filled. The programs are
# linked with these functions together at the front of their code (tl_startup_layout in CMakeLists.txt).
# Run it after changes to what the start does, on a Release build with the benchmarks:
#   scripts/startup-order.sh [build folder, build-rel by default]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-rel}
PROGRAM=$BUILD/bench/bench_station_window
[ -x "$PROGRAM" ] || { echo "startup-order: build bench_station_window in $BUILD first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "startup-order: valgrind is needed" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
for run in fresh filled; do
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$WORK/runtime valgrind --tool=callgrind --demangle=no \
    --callgrind-out-file="$WORK/$run.out" "$PROGRAM" "$WORK/home" >/dev/null 2>&1
done
# The functions of the program that have a cost in either run, by their linker names. Code already gathered
# at the front sits outside the program's plain code section, where valgrind names no object: a function of
# an unnamed object counts when the program defines it. Every name of the same code comes along (the two
# names a constructor has), as the code's section may carry either.
nm --defined-only "$PROGRAM" > "$WORK/symbols"
python3 - "$PROGRAM" "$WORK/symbols" "$WORK/fresh.out" "$WORK/filled.out" > "$ROOT/resources/startup-order.txt" <<'PY'
import collections, os, re, sys
program = os.path.realpath(sys.argv[1])
address, names_at = {}, collections.defaultdict(set)
for line in open(sys.argv[2]):
    parts = line.split()
    if len(parts) == 3 and parts[1] in "tTwWi":
        address[parts[2]] = parts[0]
        names_at[parts[0]].add(parts[2])
run = set()
for path in sys.argv[3:]:
    objects, functions, ours, current = {}, {}, False, None
    for line in open(path, errors="replace"):
        m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            kind, key, name = m.groups()
            table = objects if kind.endswith("ob") else functions
            if name is not None:
                table[key] = name
            if kind == "ob":
                name = objects.get(key, "")
                ours = name == "???" or os.path.realpath(name) == program
            elif kind == "fn":
                current = functions.get(key)
            continue
        if ours and current in address and line[:1] in "0123456789+-*":
            run |= names_at[address[current]]
for name in sorted(run):
    print(name)
PY
echo "startup-order: $(wc -l < "$ROOT/resources/startup-order.txt") functions"
