#!/usr/bin/env bash
# Starts the program under Xvfb, gives it the focus, checks that its window is
# up and keeps a screenshot: end_to_end.sh <quillmoor> <artifact folder>
set -u
program=$1
out=$2
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool missing"; exit 77; }
done
mkdir -p "$out"
export QT_QPA_PLATFORM=xcb

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
program=$1; out=$2
"$program" & pid=$!
wid=""
for _ in $(seq 1 100); do
  wid=$(xdotool search --name '^Quillmoor 2\.5\.1$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then echo "no main window"; kill $pid 2>/dev/null; exit 1; fi
xdotool windowfocus "$wid" 2>/dev/null
sleep 2
import -window root "$out/quillmoor-1x.png"
if ! kill -0 $pid 2>/dev/null; then echo "the program ended early"; exit 1; fi
kill $pid
wait $pid 2>/dev/null
colours=$(convert "$out/quillmoor-1x.png" -format '%k' info:)
echo "screenshot $out/quillmoor-1x.png with $colours colours"
[ "$colours" -gt 16 ]
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$program" "$out"
