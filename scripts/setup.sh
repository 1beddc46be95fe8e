#!/usr/bin/env bash
# Installs what the bridge needs to build and test on Debian 12, and the
# packages given: scripts/setup.sh [PACKAGE...].
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev qt6-serialport-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang clang-format file "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
