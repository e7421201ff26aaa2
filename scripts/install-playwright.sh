#!/usr/bin/env bash
# scripts/install-playwright.sh DIR: installs playwright-core (the browser
# driver only; it drives Debian's chromium and never downloads a browser) into
# DIR/node_modules with npm. Quiet when it is there already; without npm or
# the registry it says so and fails, and the browser tests skip.
set -uo pipefail
dir=$1
[ -f "$dir/node_modules/playwright-core/package.json" ] && exit 0
command -v npm >/dev/null || { echo "install-playwright: npm is not installed" >&2; exit 1; }
mkdir -p "$dir"
exec 9>"$dir/.install.lock"
flock 9
[ -f "$dir/node_modules/playwright-core/package.json" ] && exit 0
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 timeout 300 npm install --prefix "$dir" --no-audit --no-fund --no-save \
  --loglevel=error playwright-core@1.66.1 >&2 || { echo "install-playwright: npm could not install playwright-core" >&2; exit 1; }
