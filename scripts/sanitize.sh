#!/usr/bin/env bash
# Builds the picture core, its tests and the fuzz drivers with AddressSanitizer
# and UndefinedBehaviorSanitizer in ./build-asan, then runs them and replays
# every fuzz target over its seed corpus and saved findings. Only pieces
# without Qt widgets, the office suite or the OCR engine are built here.
#   scripts/sanitize.sh            (QM_ASAN_BUILD_DIR, QM_JOBS override)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QM_ASAN_BUILD_DIR:-build-asan}
JOBS=${QM_JOBS:-$(nproc)}
TESTS=(core_tests picture_tests formats_tests text_tests hostile_tests)

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_SANITIZE=ON \
  -DQUILLMOOR_TESTS=ON -DQUILLMOOR_FUZZ=ON -DQUILLMOOR_LIBFUZZER=OFF -DQUILLMOOR_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target "${TESTS[@]}" fuzz_all

# Leak checking needs ptrace, which some containers forbid; probe it once.
leaks=1
if ASAN_OPTIONS=detect_leaks=1 "$BUILD_DIR/fuzz/fuzz_bmp" /dev/null 2>&1 |
  grep -q 'LeakSanitizer has encountered a fatal error'; then
  echo "sanitize: leak checking is not available here; running without it" >&2
  leaks=0
fi
export ASAN_OPTIONS="detect_leaks=$leaks:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# The test programs lie outside the program folder, where the picture core's modules are.
export QUILLMOOR_MODULE_DIR="$PWD/$BUILD_DIR/bin"

status=0
for t in "${TESTS[@]}"; do
  echo "== $t" >&2
  start=$SECONDS
  if ! "$BUILD_DIR/tests/$t" --gtest_brief=1 >"$BUILD_DIR/$t.log" 2>&1; then
    tail -60 "$BUILD_DIR/$t.log" >&2
    echo "sanitize: $t failed; full log in $BUILD_DIR/$t.log" >&2
    status=1
  fi
  echo "   $((SECONDS - start)) s" >&2
done

echo "== fuzz replay" >&2
# The targets cap pictures at 2048 x 2048: one allocation of a gigabyte can
# only come from a forged length, and fails the replay.
if ! ASAN_OPTIONS="$ASAN_OPTIONS:max_allocation_size_mb=1024" \
  ctest --test-dir "$BUILD_DIR" -L fuzz -j"$JOBS" --output-on-failure --timeout 600; then
  status=1
fi
[ $status -eq 0 ] && echo "sanitize: no findings" >&2
exit $status
