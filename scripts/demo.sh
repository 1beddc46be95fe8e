#!/usr/bin/env bash
# The bridge's main job: builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p demo
cd demo
exec ../build/brelint --headless
