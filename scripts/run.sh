#!/usr/bin/env bash
# Sets up this machine, builds Quillmoor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/bin/quillmoor "$@"
