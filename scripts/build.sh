#!/usr/bin/env bash
# Installs the packages, configures and builds into build/ (and, with
# --sanitize, the address and undefined-behaviour build into build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."

"$PWD/scripts/setup.sh"
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRELINT_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$jobs"
fi
