#!/usr/bin/env bash
# Builds everything and plays: a local master server (build/game/master), a
# local server on a freshly generated map that advertises on it, a few bots on
# it (build/game/bot) and the client joined to it. The master, the server and
# the bots run in the background, log to build/game/master.log,
# build/game/server.log and build/game/bots.log, and end with the client.
#
# Without a display the client runs for a while under a virtual X server
# (Xvfb) with a few scripted inputs and leaves screenshots in
# build/game/screenshots/; the server and the bots then keep playing for
# players joining from machines with a screen, until Ctrl-C.
#
# Usage: ./play.sh [--bots N]   (N = 0..31 bots, default 3)
set -euo pipefail
cd "$(dirname "$0")"

bots=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bots)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]] || [ "$2" -gt 31 ]; then
        echo "--bots takes a number of bots from 0 to 31" >&2
        exit 2
      fi
      bots=$2
      shift 2
      ;;
    -h|--help)
      # the comment block at the top, without the '#'
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
      exit 0
      ;;
    *)
      echo "unknown option $1 (try --help)" >&2
      exit 2
      ;;
  esac
done

scripts/install-deps.sh
scripts/build.sh build
cd build/game

setting() { awk -v key="$1" '$1 == key { print $2; exit }' config.ini 2>/dev/null; }
port=$(setting port); port=${port:-32887}
# The screen of the Xvfb run: the configured size, 800 x 600 for the desktop's (0).
width=$(setting xres); [ "${width:-0}" != 0 ] || width=800
height=$(setting yres); [ "${height:-0}" != 0 ] || height=600
masterport=$(setting masterport); masterport=${masterport:-32886}
masterhttp=$(setting masterhttp); masterhttp=${masterhttp:-32880}
# The local server advertises on the local master unless config.ini names another.
if [ -z "$(setting master)" ]; then
  echo "master 127.0.0.1" >> config.ini
fi

./master --udp "$masterport" --http "$masterhttp" > master.log 2>&1 &
master=$!
for _ in $(seq 50); do
  grep -q 'the list on' master.log && break
  kill -0 "$master" 2>/dev/null || break
  sleep 0.1
done
if grep -q 'the list on' master.log; then
  echo "The server list: http://127.0.0.1:$masterhttp/ (master log: build/game/master.log)"
else
  echo "The local master did not start (UDP port $masterport or TCP port $masterhttp in use?):"
  cat master.log
fi

printf 'gen\n32\nLocal Brickfray\ny\n' | ./server > server.log 2>&1 &
server=$!
botgroup=""
xserver=""
cleanup() {
  [ -n "$botgroup" ] && kill "$botgroup" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  kill "$master" 2>/dev/null || true
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null || true
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do
  grep -q '"quit" to quit' server.log && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The server did not start (is UDP port $port in use? set another with a \"port\" line in build/game/config.ini):"
    cat server.log
    exit 1
  fi
  sleep 0.2
done

if [ "$bots" -gt 0 ]; then
  ./bot --count "$bots" --port "$port" 127.0.0.1 > bots.log 2>&1 &
  botgroup=$!
  echo "$bots bots (Bot1 .. Bot$bots) joined the local server; they log to build/game/bots.log."
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./client.exe 127.0.0.1
  exit 0
fi

echo "No display here (DISPLAY is not set): running the client for a while under Xvfb with a few"
echo "scripted inputs (join Blue with the rifle, walk, look round, shoot, the scoreboard);"
echo "its screenshots go to build/game/screenshots/."
mkdir -p screenshots
rm -f xvfb.display
exec 3> xvfb.display
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 2>/dev/null &
xserver=$!
exec 3>&-
for _ in $(seq 50); do [ -s xvfb.display ] && break; sleep 0.1; done
display=":$(cat xvfb.display)"
rm -f xvfb.display
DISPLAY=$display SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null ./client.exe 127.0.0.1 > client.log 2>&1 &
client=$!
x() { DISPLAY=$display xdotool "$@" > /dev/null 2>&1 || true; }
shoot() { x key F12; sleep 1.2; } # F12: the client saves screenshots/DATE-TIME.png
window=$(DISPLAY=$display timeout 20 xdotool search --sync --name Brickfray 2>/dev/null | head -1 || true)
if [ -n "$window" ]; then
  x mousemove $((width / 2)) $((height / 2)) windowfocus "$window"
  sleep 2
  shoot                                  # the team menu over the world
  x key 1; sleep 0.5; x key 1; sleep 2   # Blue, the rifle; spawned
  shoot
  x keydown w; sleep 2; x keyup w        # a walk
  shoot
  x mousemove_relative -- 300 0; sleep 0.5
  shoot
  x click 1; sleep 0.3; x click 1        # two shots
  shoot
  x keydown Tab; sleep 0.3; shoot; x keyup Tab
  x key Escape
fi
for _ in $(seq 50); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
kill "$client" 2>/dev/null || true
kill "$xserver" 2>/dev/null || true
xserver=""
echo "Screenshots:"
ls -1 screenshots/*.png 2>/dev/null | sed 's/^/  build\/game\//' || echo "  none (see build/game/client.log)"

address=$(hostname -I 2>/dev/null | awk '{print $1}')
[[ "$address" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || address=127.0.0.1
join=$address
[ "$port" != 32887 ] && join=$address:$port
echo
echo "The server ($address, UDP port $port) and the bots keep playing. To join from a machine"
echo "with a screen, build there the same way and run, in its build/game folder:"
echo "  ./client.exe $join"
echo "Ctrl-C here ends the server, the bots and the master."
wait "$server"
