#!/usr/bin/env bash
# Builds everything and runs every test twice: in the normal build and in
# the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh --sanitize
jobs=$(nproc)

echo "== format (scripts/format.sh formats what this finds)"
scripts/format.sh --check

echo "== tests (build/)"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)
echo "== tests with address and undefined-behaviour sanitizers (build-asan/)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600)
# Seven targets at 25 s each: about three minutes of fuzzing, so that the
# whole run stays well under a quarter of an hour.
echo "== fuzz targets, 25 s each (scripts/fuzz.sh SECONDS for longer runs)"
scripts/fuzz.sh 25
