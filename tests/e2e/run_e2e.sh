#!/usr/bin/env bash
# Runs the end-to-end suite against the real executable, as a user and a screen
# reader would: a private X server, a private session bus with the
# accessibility bus on it, and nothing written to the user's own configuration.
# Usage: run_e2e.sh BIN_DIR [unittest arguments...]
#        run_e2e.sh BIN_DIR --script FILE [arguments...]   (a driver script, e.g. a benchmark)
set -euo pipefail
BIN_DIR=$(cd "$1" && pwd)
shift
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d /tmp/quillmoor-e2e.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/runtime" "$WORK/cache" "$WORK/config" "$WORK/home"
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime" XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config"
export HOME="$WORK/home" GSETTINGS_BACKEND=memory QM_E2E_BIN="$BIN_DIR" QM_E2E_WORK="$WORK"
export QM_E2E_ARTEFACTS="${QM_E2E_ARTEFACTS:-$BIN_DIR/../e2e-artefacts}"
mkdir -p "$QM_E2E_ARTEFACTS"

exec dbus-run-session -- bash -s "$HERE" "$@" <<'INNER'
set -euo pipefail
HERE=$1
shift
# A display number no one else uses.
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUMBER=$n; break; }
done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
export DISPLAY=":$DISPLAY_NUMBER"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
BUS=$!
trap 'kill $BUS $XVFB 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true &&
     xdpyinfo >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PYTHONWARNINGS=ignore::DeprecationWarning
cd "$HERE"
if [ "${1:-}" = "--script" ]; then
  shift
  PYTHONPATH="$HERE" /usr/bin/python3 "$@" 2>&1
else
  /usr/bin/python3 -m unittest -v "$@" 2>&1
fi
INNER
