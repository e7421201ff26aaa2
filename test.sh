#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build (build/) and
# once with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
status=0
for variant in normal sanitized; do
  if [ $variant = normal ]; then dir=build; opts=(-DBRICKFRAY_SANITIZE=OFF); else dir=build-asan; opts=(-DBRICKFRAY_SANITIZE=ON); fi
  echo "== $variant build ($dir)"
  scripts/build.sh "$dir" -DBRICKFRAY_TESTS=ON "${opts[@]}"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)" || status=1
done
exit $status
