#!/usr/bin/env bash
# Builds everything and plays: a local server on a freshly generated map and
# the client joined to it. The server runs in the background, logs to
# build/game/server.log and ends with the client. Without a display the client
# runs for a few seconds under a virtual X server and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
cd build/game

setting() { awk -v key="$1" '$1 == key { print $2; exit }' config.ini 2>/dev/null; }
port=$(setting port); port=${port:-32887}
width=$(setting xres); width=${width:-800}
height=$(setting yres); height=${height:-600}

printf 'gen\n16\nLocal Brickfray\nn\n' | ./server > server.log 2>&1 &
server=$!
xserver=""
cleanup() {
  kill "$server" 2>/dev/null || true
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  grep -q '"quit" to quit' server.log && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The server did not start (is UDP port $port in use? set another with a \"port\" line in build/game/config.ini):"
    cat server.log
    exit 1
  fi
  sleep 0.2
done

# 16777343 is 127.0.0.1 as one number: 127 + 0 * 256 + 0 * 65536 + 1 * 16777216.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./client.exe brick:16777343
else
  echo "No display here (DISPLAY is not set): running the client for a few seconds under Xvfb;"
  echo "it joins the local server and saves what it shows as build/game/screenshots/play.png."
  mkdir -p screenshots
  exec 3> xvfb.display
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 2>/dev/null &
  xserver=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s xvfb.display ] && break; sleep 0.1; done
  DISPLAY=":$(cat xvfb.display)" SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null \
    ./client.exe --screenshot-after 180 screenshots/play.png brick:16777343
  rm -f xvfb.display
  echo "Wrote build/game/screenshots/play.png"
fi
