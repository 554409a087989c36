#!/usr/bin/env bash
# How soon the window answers after a press of OCR, and while it reads: the
# application under a private X server, driven as in the end-to-end suite.
#
#   bench/window_answer_bench.sh [BUILD_DIR] [REPEATS] [COPIES] [INSTANCES]
#     defaults: build, 5, 10 copies of the test page, the default pool
#   bench/window_answer_bench.sh BUILD_DIR --smoke   (one short run; the test command uses it)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
REPEATS=${2:-5}
COPIES=${3:-10}
INSTANCES=${4:-default}
if [ "$REPEATS" = "--smoke" ]; then
  REPEATS=1 COPIES=10 INSTANCES=1
fi
[ -x "$BUILD_DIR/bin/quillmoor" ] || { echo "build $BUILD_DIR/bin/quillmoor first" >&2; exit 1; }
export QM_TESTDATA="${QM_TESTDATA:-$(cd .. && pwd)/shared/testdata}"
exec tests/e2e/run_e2e.sh "$BUILD_DIR/bin" --script "$(pwd)/bench/window_answer.py" \
  "$COPIES" "$REPEATS" "$INSTANCES"
