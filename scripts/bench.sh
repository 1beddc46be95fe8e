#!/usr/bin/env bash
# Builds the Release build into build-bench/ and runs every benchmark once:
# the table (article check, saves, load), the real program headless against
# the simulated Tessaro (start-up, resident memory, idle processor time).
# The ratios at the end are measured in this one run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
# At most four jobs: the machine may be shared, and the figures with it.
cmake --build build-bench -j4 --target brelint_bench
echo "== $(date -I), $(nproc) cores"
build-bench/brelint_bench --benchmark_color=false "$@"
