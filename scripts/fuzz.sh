#!/usr/bin/env bash
# Fuzzes the picture readers with libFuzzer, AddressSanitizer and UBSan.
#   scripts/fuzz.sh [SECONDS] [FORMAT...]
# SECONDS per target (default 60); FORMATs are reader names such as tiff bmp
# (default: every row of the reader table). Builds into ./build-fuzz with
# clang, seeds each corpus from the test data and the saved regressions, and
# prints executions and findings per target. Findings land in
# fuzz/corpus-work/<format>-findings/; keep each one as a regression fixture
# in fuzz/regressions/<format>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
BUILD_DIR=${QM_FUZZ_BUILD_DIR:-build-fuzz}
WORK=fuzz/corpus-work
JOBS=${QM_FUZZ_JOBS:-2}

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMOOR_LIBFUZZER=ON -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_TESTS=ON -DQUILLMOOR_BENCH=OFF >/dev/null

mapfile -t ROWS < "$BUILD_DIR/fuzz/targets.txt"
declare -a NAMES=()
for row in "${ROWS[@]}"; do
  name=${row%% *}
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
    NAMES+=("$name")
  fi
done
[ ${#NAMES[@]} -gt 0 ] || { echo "no such reader: $*" >&2; exit 2; }

mkdir -p "$WORK"
if ! cmake --build "$BUILD_DIR" -j"$JOBS" --target $(printf 'fuzz_%s ' "${NAMES[@]}") >"$WORK/build.log" 2>&1; then
  grep -E 'error|FAILED' "$WORK/build.log" | head -20 >&2
  echo "build failed; see $WORK/build.log" >&2
  exit 1
fi

mkdir -p "$WORK"
SUMMARY=$(mktemp)
printf '%-10s %12s %10s %s\n' target executions findings "finding files" > "$SUMMARY"
for row in "${ROWS[@]}"; do
  name=${row%% *}
  seed=${row#* }
  [[ " ${NAMES[*]} " == *" $name "* ]] || continue
  corpus="$WORK/$name"
  findings="$WORK/$name-findings"
  mkdir -p "$corpus" "$findings"
  # Seeds: test files up to 1 MB (larger ones only slow the engine down) and saved findings.
  if [ -d "$seed" ]; then
    find "$seed" -type f -size -1024k -print0 | while IFS= read -r -d '' f; do
      cp -n "$f" "$corpus/seed-$(sha1sum "$f" | cut -c1-16)" 2>/dev/null || true
    done
  fi
  if [ -d "fuzz/regressions/$name" ]; then
    cp -n fuzz/regressions/"$name"/* "$corpus/" 2>/dev/null || true
  fi
  log="$WORK/$name.log"
  echo "== fuzz_$name for ${SECONDS_PER_TARGET}s" >&2
  set +e
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$BUILD_DIR/fuzz/fuzz_$name" "$corpus" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
    -rss_limit_mb=2560 -max_len=1048576 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$log" 2>&1
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  count=$(find "$findings" -type f | wc -l)
  printf '%-10s %12s %10s %s\n' "$name" "${execs:-?}" "$count" \
    "$(find "$findings" -type f -printf '%f ' | head -c 200)" >> "$SUMMARY"
done
cat "$SUMMARY"
rm -f "$SUMMARY"
