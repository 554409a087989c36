#!/usr/bin/env bash
# Fuzzes the picture readers and the other input-facing code with libFuzzer,
# AddressSanitizer and UBSan.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 60); TARGETs are names such as tiff bmp load
# (default: every target in build-fuzz/fuzz/targets.txt). Builds into
# ./build-fuzz with clang, seeds each corpus from the test data and the saved
# regressions, runs QM_FUZZ_PARALLEL targets at a time (default 2) and prints
# executions and findings per target. libFuzzer runs in fork mode and keeps
# going past a finding, so every target gets its full time. One allocation
# above 512 MB counts as a finding: with pictures capped at 2048 x 2048 no
# reader of ours needs that much, so only a forged length asks for it. Findings land in
# fuzz/corpus-work/<target>-findings/ (emptied when the target starts); keep
# each one as a regression fixture in fuzz/regressions/<target>/ once it is
# fixed. Exits 1 when any target found something, but for the contained
# findings of the in-process targets below.
# QM_FUZZ_SEED fixes libFuzzer's seed (the test command's short run uses it).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
BUILD_DIR=${QM_FUZZ_BUILD_DIR:-build-fuzz}
WORK=fuzz/corpus-work
JOBS=${QM_FUZZ_JOBS:-2}
PARALLEL=${QM_FUZZ_PARALLEL:-2}
# Decoders that the application runs in a bounded child process (GDCM, jxrlib,
# OpenJPEG), and the load operation that reaches them, are fuzzed in process
# so the engine sees their coverage. A library's failed assertion then ends
# the input quietly (fuzz/library_asserts.cpp). What these libraries do wrong
# on damaged input (crashes inside jxrlib, requests for gigabytes on forged
# lengths) ends in the application as a quiet failed load of the child: the
# findings of the ISOLATED targets, and the memory findings of the load
# target, are listed as "contained" to be sorted by hand (mend what is ours)
# and do not fail the run. Every other finding does.
ISOLATED="dicom hdphoto jp2 j2k"
IN_PROCESS="$ISOLATED load"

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
[ ${#NAMES[@]} -gt 0 ] || { echo "no such target: $*" >&2; exit 2; }

mkdir -p "$WORK"
if ! cmake --build "$BUILD_DIR" -j"$JOBS" --target $(printf 'fuzz_%s ' "${NAMES[@]}") >"$WORK/build.log" 2>&1; then
  grep -E 'error|FAILED' "$WORK/build.log" | head -20 >&2
  echo "build failed; see $WORK/build.log" >&2
  exit 1
fi

seed_corpus() { # name seed-folder [ext-prefixed]
  local name=$1 seed=$2 prefixed=${3:-} corpus="$WORK/$1" f ext
  mkdir -p "$corpus"
  # Test files up to 1 MB (larger ones only slow the engine down) and saved findings.
  if [ -d "$seed" ]; then
    while IFS= read -r -d '' f; do
      if [ "$prefixed" = ext-prefixed ]; then
        ext=${f##*.}; [ "$ext" = "$f" ] && ext=bin
        [ -e "$corpus/seed-$(sha1sum "$f" | cut -c1-16)" ] ||
          { printf '%s\n' "$ext"; cat "$f"; } > "$corpus/seed-$(sha1sum "$f" | cut -c1-16)"
      else
        cp -n "$f" "$corpus/seed-$(sha1sum "$f" | cut -c1-16)" 2>/dev/null || true
      fi
    done < <(find "$seed" -type f -size -1024k -print0)
  fi
  if [ -d "fuzz/regressions/$name" ]; then
    cp -n fuzz/regressions/"$name"/* "$corpus/" 2>/dev/null || true
  fi
}

run_target() { # name
  local name=$1 findings="$WORK/$1-findings" log="$WORK/$1.log" env=() leaks
  rm -rf "$findings"
  mkdir -p "$findings"
  leaks=1
  # A jump out of a failed library assertion leaves its allocations behind.
  [[ " $IN_PROCESS " == *" $name "* ]] && env=(QM_FUZZ_IN_PROCESS=1) && leaks=0
  echo "== fuzz_$name for ${SECONDS_PER_TARGET}s" >&2
  env "${env[@]}" QUILLMOOR_MODULE_DIR="$PWD/$BUILD_DIR/bin" ASAN_OPTIONS=detect_leaks=$leaks:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$BUILD_DIR/fuzz/fuzz_$name" "$WORK/$name" -fork=1 -ignore_crashes=1 -ignore_ooms=1 \
    -ignore_timeouts=1 -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2560 \
    -malloc_limit_mb=512 -max_len=1048576 -artifact_prefix="$findings/" ${QM_FUZZ_SEED:+-seed=$QM_FUZZ_SEED} \
    >"$log" 2>&1 || true
}

for row in "${ROWS[@]}"; do
  read -r name seed prefixed <<<"$row"
  [[ " ${NAMES[*]} " == *" $name "* ]] || continue
  seed_corpus "$name" "$seed" "${prefixed:-}"
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  run_target "$name" &
done
wait

status=0
printf '%-10s %12s %8s %8s %9s %s\n' target executions corpus findings contained "finding files"
for name in "${NAMES[@]}"; do
  log="$WORK/$name.log"
  findings="$WORK/$name-findings"
  # Fork mode reports "#<executions>: cov: ..." lines; the last one is the total.
  execs=$(grep -oE '^#[0-9]+: cov' "$log" | tail -1 | grep -oE '[0-9]+')
  corpus=$(find "$WORK/$name" -type f | wc -l)
  count=$(find "$findings" -type f | wc -l)
  contained=0
  if [[ " $ISOLATED " == *" $name "* ]]; then
    contained=$count
  elif [[ " $IN_PROCESS " == *" $name "* ]]; then
    contained=$(find "$findings" -type f -name 'oom-*' | wc -l)
  fi
  printf '%-10s %12s %8s %8s %9s %s\n' "$name" "${execs:-?}" "$corpus" "$count" "$contained" \
    "$(find "$findings" -type f -printf '%f ' | head -c 200)"
  [ "$count" -eq "$contained" ] || status=1
done
exit $status
