#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# a bounded time: scripts/fuzz.sh [SECONDS] (default 60 each). The corpus of
# each target grows in build-fuzz/corpus/<target>, seeded from fuzz/seeds/.
# Each run ends with one line per target: runs, corpus files, corpus bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets="receipt_parser journal_record serial_answers printer_answers command_file article_file table_file"

"$PWD/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELINT_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build build-fuzz -j"${BRELINT_JOBS:-4}" --target fuzz_all

summary=""
for target in $targets; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  if [ -d "fuzz/seeds/$target" ]; then cp -n fuzz/seeds/$target/* "$corpus"/ 2>/dev/null || true; fi
  echo "== fuzz_$target for ${seconds}s"
  log=build-fuzz/fuzz_$target.log
  status=0
  (cd build-fuzz && ./fuzz_$target -max_total_time="$seconds" -print_final_stats=1 "corpus/$target") >"$log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|Done|ERROR|SUMMARY" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz_$target failed (exit $status); the input is in build-fuzz/ (crash-*), the log in $log"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f1)
  summary+="$(printf '%-22s %10s runs %6s corpus files %9s bytes' "fuzz_$target" "$runs" "$files" "$bytes")"$'\n'
done
echo "== fuzz summary, ${seconds}s each"
printf '%s' "$summary"
