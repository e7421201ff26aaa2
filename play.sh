#!/usr/bin/env bash
# Builds everything and plays: a local server on a generated map with a client
# joined to it. The server runs in the background and ends with the client.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
cd build/game
if [ ! -x ./client.exe ]; then
  echo "This build has no client program yet; rendering a view of a generated map instead."
  ../tools/maprender/maprender --seed "$(date +%s)" --pitch 20 preview.png
  echo "Wrote build/game/preview.png"
  exit 0
fi
printf 'gen\n16\nLocal Brickfray\nn\n' | ./server > server.log 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 2
./client.exe "client16777343"
