#!/usr/bin/env bash
# Sets up this machine, builds Quillmoor and runs every test, then the
# sanitizer build of the core (scripts/sanitize.sh) and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# The Debian package: built, checked with lintian, installed, run and removed.
scripts/package-test.sh
# The picture core, its tests and the fuzz drivers again, under ASan and UBSan.
scripts/sanitize.sh
# A short fuzz run of every target (libFuzzer, ASan, UBSan); the campaign is
# scripts/fuzz.sh 600.
QM_FUZZ_SEED=1 scripts/fuzz.sh 10
