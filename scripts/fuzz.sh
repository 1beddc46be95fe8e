#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# a bounded time: scripts/fuzz.sh [SECONDS] (default 60 each). The corpus of
# each target grows in build-fuzz/corpus/<target>, seeded from fuzz/seeds/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

"$PWD/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELINT_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_receipt_parser fuzz_journal_record

for target in receipt_parser journal_record; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  if [ -d "fuzz/seeds/$target" ]; then cp -n fuzz/seeds/$target/* "$corpus"/ 2>/dev/null || true; fi
  echo "== fuzz_$target for ${seconds}s"
  build-fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 |
    grep -E "stat::number_of_executed_units|Done|ERROR|SUMMARY" || true
  test "${PIPESTATUS[0]}" -eq 0
done
