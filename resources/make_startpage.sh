#!/usr/bin/env bash
# Rebuilds resources/quillmoor.png, the start-up page, with a throw-away Qt program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC -O1 "$here/make_startpage.cpp" -o "$tmp/make_startpage" \
    $(pkg-config --cflags --libs Qt6Gui)
"$tmp/make_startpage" "$here/quillmoor.png"
echo "wrote $here/quillmoor.png"
