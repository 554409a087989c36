#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt,
# runs the installed programs (quillmoor-cli ocr on a test page, the
# application under Xvfb until its window shows, from a folder that holds
# nothing of ours) and removes the package again. Needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$PWD
BUILD_DIR=${QM_BUILD_DIR:-build}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT=($SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)

scripts/package.sh
DEB=$(ls -t "$BUILD_DIR"/quillmoor_*.deb | head -1)

echo "package-test: lintian"
# Errors fail the test; warnings and notes are shown for the record.
lintian --fail-on error "$DEB"

if dpkg-query -W -f='${Status}' quillmoor 2>/dev/null | grep -q "install ok installed"; then
  echo "package-test: quillmoor is already installed here; not touching it" >&2
  exit 1
fi
echo "package-test: installing $DEB"
WORK=$(mktemp -d /tmp/quillmoor-package.XXXXXX)
trap '"${APT[@]}" purge quillmoor >/dev/null || true; rm -rf "$WORK"' EXIT
"${APT[@]}" install "$(realpath "$DEB")" >/dev/null
cd "$WORK"

echo "package-test: quillmoor-cli ocr"
PAGE="$REPO/../shared/testdata/ocr/tesseract-ocr-test/phototest.tif"
/usr/bin/quillmoor-cli ocr "$PAGE" >ocr.txt
for phrase in "12 point text" "quick brown dog"; do
  grep -q "$phrase" ocr.txt || { echo "package-test: \"$phrase\" not recognised:" >&2; cat ocr.txt >&2; exit 1; }
done
echo "package-test: a DICOM picture through the installed module"
/usr/bin/quillmoor-cli info "$REPO/../shared/testdata/formats/dicom/pydicom/CT_small.dcm" >dicom.txt
grep -q "kind: gray16" dicom.txt || { echo "package-test: the DICOM module was not found:" >&2; cat dicom.txt >&2; exit 1; }
man -w quillmoor quillmoor-cli >/dev/null
desktop-file-validate /usr/share/applications/org.quillmoor.Quillmoor.desktop

echo "package-test: quillmoor under Xvfb"
mkdir -p runtime home && chmod 700 runtime
# A private X server on a display no one else uses (other runs may be
# starting theirs at the same moment: take the next number if it fails).
XVFB=""
for n in $(seq 150 220); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  for _ in $(seq 50); do
    DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    kill -0 $XVFB 2>/dev/null || break
    sleep 0.1
  done
  if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill $XVFB 2>/dev/null || true
  XVFB=""
done
[ -n "$XVFB" ] || { echo "package-test: no X server could be started" >&2; exit 1; }
trap 'kill $XVFB 2>/dev/null || true; "${APT[@]}" purge quillmoor >/dev/null || true; rm -rf "$WORK"' EXIT
# The main window shows only once the start-up page loaded without an error box.
HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" /usr/bin/quillmoor >app.log 2>&1 &
APP=$!
shown=""
for _ in $(seq 300); do
  if xdotool search --onlyvisible --name "^Quillmoor [0-9.]+$" >/dev/null 2>&1; then
    shown=yes
    break
  fi
  kill -0 $APP 2>/dev/null || break
  sleep 0.1
done
if [ -z "$shown" ]; then
  echo "package-test: the window did not show" >&2
  cat app.log >&2
  kill $APP 2>/dev/null || true
  exit 1
fi
sleep 1
import -window root "$REPO/$BUILD_DIR/package-test.png" 2>/dev/null || true
kill $APP
wait $APP 2>/dev/null || true
kill $XVFB
wait $XVFB 2>/dev/null || true

"${APT[@]}" purge quillmoor >/dev/null
trap 'rm -rf "$WORK"' EXIT
if [ -e /usr/bin/quillmoor ] || [ -e /usr/lib/quillmoor ]; then
  echo "package-test: files left after removal" >&2
  exit 1
fi
echo "package-test: passed"
