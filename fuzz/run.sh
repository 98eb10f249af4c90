#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ with clang and runs each for FUZZ_SECONDS (default 60) on a
# copy of its seed corpus. Fails on any crash, leak, hang or sanitizer report.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${FUZZ_SECONDS:-60}"
UNIT_SECONDS="${FUZZ_UNIT_SECONDS:-10}"
# A fixed seed makes a run repeatable: CI's short run then checks the same inputs a developer's run checked
# before landing. Leave it unset for a new exploration each run.
SEED_OPTION=()
[ -n "${FUZZ_SEED:-}" ] && SEED_OPTION=(-seed="$FUZZ_SEED")

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTL_BUILD_FUZZ=ON -DTL_BUILD_TESTS=OFF -DTL_BUILD_BENCH=OFF >/dev/null

targets=()
for src in "$ROOT"/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

# The programs too: the whole terminal builds with clang.
cmake --build "$BUILD" --target "${targets[@]}" quotestation testbroker exportclient -j"${FUZZ_JOBS:-4}"

# The targets run in a home of their own, as the tests do: nothing of the user's is read or written.
source "$ROOT/scripts/test-home.sh"
enter_test_home "$BUILD/fuzz-home"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The main window's target keeps what the system libraries keep, as the tests do.
export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
# Qt's hashes take a random seed per process otherwise, and with it the coverage the fuzzer follows.
export QT_HASH_SEED=0
failed=0
for name in "${targets[@]}"; do
  # The repo's seeds stay untouched: the fuzzer grows a copy.
  work="$BUILD/fuzz-run/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$ROOT/fuzz/corpus/$name" ]; then
    cp -r "$ROOT/fuzz/corpus/$name/." "$work/corpus/"
  fi
  echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
  # Leaks are looked for after every input; at exit the whole main window's target would only list the
  # font caches Qt keeps for the process.
  options="$ASAN_OPTIONS"
  [ "$name" = ConfigFuzz ] && options="$ASAN_OPTIONS:leak_check_at_exit=0"
  # -max_total_time is only checked between inputs: a hanging input would hold the run for libFuzzer's
  # default 20 minutes per input, so each input gets UNIT_SECONDS and the whole run a hard limit too.
  if ! ASAN_OPTIONS="$options" timeout -k 10 "$((SECONDS_PER_TARGET + UNIT_SECONDS + 30))" \
      "$BUILD/fuzz/$name" "${SEED_OPTION[@]}" -max_total_time="$SECONDS_PER_TARGET" -timeout="$UNIT_SECONDS" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log.txt" 2>&1; then
    echo "fuzz: $name FAILED (log: $work/log.txt, inputs: $work/artifacts/)"
    tail -n 40 "$work/log.txt"
    failed=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$work/log.txt" || true
  fi
done
exit $failed
