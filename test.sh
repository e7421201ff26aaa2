#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build (build/),
# where any compiler warning is an error, once with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), and the threaded render tests
# with ThreadSanitizer (build-tsan/). Then
# the golden digests of the simulation alone, built for x86-64-v3 (AVX2, FMA)
# in build-v3/: they must give the same values as the normal build. Where clang
# is installed, the libFuzzer binaries are built in build-fuzz/ and each runs
# its corpus once.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
status=0
for variant in normal sanitized; do
  if [ $variant = normal ]; then dir=build; opts=(-DBRICKFRAY_SANITIZE=OFF -DBRICKFRAY_WERROR=ON); else dir=build-asan; opts=(-DBRICKFRAY_SANITIZE=ON -DBRICKFRAY_WERROR=OFF); fi
  echo "== $variant build ($dir)"
  scripts/build.sh "$dir" -DBRICKFRAY_TESTS=ON "${opts[@]}"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)" || status=1
done
# The renderer's worker threads under ThreadSanitizer: the threaded render
# tests only, in build-tsan/.
echo "== ThreadSanitizer render threads (build-tsan)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRICKFRAY_TESTS=ON -DBRICKFRAY_TSAN=ON >/dev/null
cmake --build build-tsan --target render_tests -- --quiet
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j"$(nproc)" -R '^Render(Threads|Workers)\.' || status=1
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo; then
  echo "== x86-64-v3 golden digests (build-v3)"
  cmake -S . -B build-v3 -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRICKFRAY_TESTS=ON -DBRICKFRAY_SANITIZE=OFF \
    -DCMAKE_CXX_FLAGS=-march=x86-64-v3 >/dev/null
  cmake --build build-v3 --target digest_tests -- --quiet
  ctest --test-dir build-v3 --output-on-failure --no-tests=error -j"$(nproc)" -R '^GoldenDigest\.' || status=1
else
  echo "== x86-64-v3 golden digests skipped: this processor cannot run x86-64-v3 code"
fi
if command -v clang++ >/dev/null; then
  echo "== libFuzzer binaries with clang (build-fuzz)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRICKFRAY_TESTS=ON >/dev/null
  cmake --build build-fuzz --target fuzzers -- --quiet
  ctest --test-dir build-fuzz --output-on-failure --no-tests=error -j"$(nproc)" -R '_fuzzer_corpus$' || status=1
else
  echo "== libFuzzer binaries skipped: clang is not installed"
fi
exit $status
