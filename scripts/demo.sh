#!/usr/bin/env bash
# The bridge's main job, end to end: installs and builds, starts a simulated
# Tessaro cash register on a pseudo-terminal (or, with --model 4, a simulated
# Lumora fiscal printer on a loopback TCP port), configures a working
# directory demo/, starts the bridge against it (with its windows when a
# display is present, headless otherwise), drops a good receipt, a receipt
# that is refused and a drawer command (on the printer also a free text),
# prints how each file ended as it happens, a short summary, and then what
# the device printed, the archive and the error folder.
#
#   scripts/demo.sh [--model 1|4]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

model=1
while [ $# -gt 0 ]; do
  case "$1" in
    --model)
      model=${2:-}
      shift 2 || { echo "usage: scripts/demo.sh [--model 1|4]" >&2; exit 2; }
      ;;
    --model=*)
      model=${1#--model=}
      shift
      ;;
    *)
      echo "usage: scripts/demo.sh [--model 1|4]" >&2
      exit 2
      ;;
  esac
done
case "$model" in
  1 | 4) ;;
  *)
    echo "The demo runs model 1 (Tessaro, cash register) or model 4 (Lumora, fiscal printer)." >&2
    exit 2
    ;;
esac

# Only the two programs the demo runs.
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brelint brelint-devsim -j"$(nproc)"

demo=$root/demo
samples=$root/scripts/demo
rm -rf "$demo"
mkdir -p "$demo"/{Bon,UKasu,IzKase,Arhiva}
cd "$demo"

# shellcheck source=lib/bridge.sh
source "$root/scripts/lib/bridge.sh"

if ((model == 4)); then
  device="fiscal printer"
  echo "== Simulated fiscal printer (Lumora, model 4) on loopback TCP"
else
  device="cash register"
  echo "== Simulated cash register (Tessaro, model 1)"
fi
start_devsim "$root"/build "$model" "$demo/journal.txt" "$samples/devsim.script"
if ((model == 4)); then echo "   on 127.0.0.1:$address"; else echo "   on $address"; fi

echo "== Configuration of $demo"
# The folders are named relative to the working directory: a folder field
# holds at most 50 characters, which a long checkout path would exceed. The
# local article table knows the same two articles as the device.
configure_bridge "$root"/build "$model"
if ((model == 4)); then
  # The printer's article file has a five-digit article number column.
  "$root"/build/brelint articles import "$samples/artikli-lumora.txt"
else
  "$root"/build/brelint articles import "$samples/artikli.txt"
fi

export BRELINT_SET_CLOCK=0
windowed=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then windowed=1; fi
if ((windowed)); then
  echo "== Bridge with its windows"
  "$root"/build/brelint >"$demo/brelint.out" 2>&1 &
else
  echo "== Bridge without windows (no display)"
  "$root"/build/brelint --headless --choice=1 >"$demo/brelint.out" 2>&1 &
fi
bridge_pid=$!
if ((!windowed)); then
  wait_for 'grep -q "STATUS started" "$demo/brelint.out"' 15 || {
    echo "The bridge did not start:" >&2
    cat "$demo/brelint.out" >&2
    exit 1
  }
else
  # The windows give no sign on standard output; the port is open once the
  # main window is up.
  sleep 3
fi

# Each file is written under a hidden name (the bridge passes over names
# that begin with a dot) and renamed, as a point-of-sale application should.
drop() {
  cp "$samples/$1" "$2/.$1.part"
  mv "$2/.$1.part" "$2/$1"
  echo "   $1 -> ${2#"$demo"/}"
}

# How the file ended, as it happens: headless, the bridge's FILE line; with
# windows, the newest file of the status file the bridge keeps.
ended() {
  local name=$1 folder=$2
  if ((windowed)); then
    wait_for '[ -z "$(ls -A "$folder")" ]' 30 || return 1
    sleep 0.3
    echo "   $(sed -n 's/^recent //p' "$demo/brelint.status" | head -n 1)"
  else
    wait_for 'grep -q "^FILE $name " "$demo/brelint.out"' 30 || return 1
    echo "   $(grep "^FILE $name " "$demo/brelint.out" | tail -n 1)"
  fi
}

echo "== Files from the point-of-sale application"
files=(00001.bon 00002.bon OF.sys)
if ((model == 4)); then files+=(FT.sys); fi
for file in "${files[@]}"; do
  folder=$demo/Bon
  [ "${file##*.}" = sys ] && folder=$demo/UKasu
  drop "$file" "$folder"
  ended "$file" "$folder" || { echo "$file was not handled." >&2; exit 1; }
done

echo
echo "== Summary"
if ((windowed)); then
  "$root"/build/brelint status | grep '^Danas' | sed 's/^/   /'
else
  # An archived command file was carried out, not printed as a receipt.
  printf '   printed %s, rejected %s, given up %s; command files carried out %s\n' \
    "$(grep -c '^FILE [^ ]*\.bon archived ' "$demo/brelint.out" || true)" \
    "$(grep -c '^FILE [^ ]* rejected ' "$demo/brelint.out" || true)" \
    "$(grep -c '^FILE [^ ]* given-up ' "$demo/brelint.out" || true)" \
    "$(grep -c '^FILE [^ ]*\.sys archived ' "$demo/brelint.out" || true)"
fi

echo
echo "== What the $device printed ($demo/journal.txt)"
sed 's/^/   /' "$demo/journal.txt"
echo
echo "== Archive ($demo/Arhiva)"
(cd "$demo/Arhiva" && find . -type f | sed 's|^\./|   |' | sort)
echo
echo "== Error folder ($demo/IzKase)"
for f in "$demo"/IzKase/*; do
  [ -e "$f" ] || continue
  echo "   $(basename "$f")"
  case "$f" in
    *.opis) tr -d '\r' <"$f" | sed '/^$/d; s/^/      | /' ;;
  esac
done
if ! ((windowed)); then
  echo
  echo "== What the bridge said"
  sed 's/^/   /' "$demo/brelint.out"
fi

if ((windowed)); then
  echo
  echo "The bridge's window stays open: drop more files into $demo/Bon or $demo/UKasu,"
  echo "and close the window to end the demo."
  wait "$bridge_pid" 2>/dev/null || true
  bridge_pid=""
fi
