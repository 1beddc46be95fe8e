#!/usr/bin/env bash
# Takes a picture of every window of the bridge into docs/screenshots/, on a
# virtual X display, with the simulated fiscal printer on a pseudo-terminal.
# It only writes the pictures; it commits nothing.
#
#   scripts/screenshots.sh            uses build/ (built when missing)
#   BUILD_DIR=build-x scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
out=$root/docs/screenshots

# What the build needs, the virtual display and the picture tools.
"$root/scripts/setup.sh" xvfb xauth imagemagick

if [ ! -x "$build/brelint" ] || [ ! -x "$build/brelint-devsim" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target brelint brelint-devsim -j"$(nproc)"
fi
brelint=$(cd "$build" && pwd)/brelint
devsim=$(cd "$build" && pwd)/brelint-devsim

work=$(mktemp -d /tmp/brelint-screens-XXXXXX)
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cd "$work"
mkdir Bon UKasu IzKase Arhiva
# A morning's files, so that the main window's list has something to show:
# it is rebuilt at the start from today's archive folder and error folder.
day=Arhiva/$(date +%-d-%-m-%Y)
mkdir -p "$day"
at() { touch -d "$(date +%F) $1" "$2"; }
printf 'x' >"$day/00001.1.bon" && at 08:02:11 "$day/00001.1.bon"
printf 'x' >"$day/00002.2.bon" && at 08:15:40 "$day/00002.2.bon"
printf '\r\nArtikal sa sifrom 8600000000031 ima cenu 0!\r\n' >IzKase/00003.opis && at 08:31:05 IzKase/00003.opis
printf 'x' >IzKase/00003.err
printf 'x' >"$day/OF.sys" && at 09:05:52 "$day/OF.sys"
printf 'x' >"$day/00004.3.bon" && at 09:12:27 "$day/00004.3.bon"
# The fiscal printer, so that every window has something to show: the
# reports button and the clock button of the article window are its own.
"$devsim" --model 4 --pty >sim.out 2>sim.err &
sim=$!
for _ in $(seq 100); do
  grep -q '^PTY ' sim.out 2>/dev/null && break
  sleep 0.1
done
pty=$(sed -n 's/^PTY //p' sim.out | head -n 1)
if [ -z "$pty" ]; then
  echo "the simulated device did not start:" >&2
  cat sim.err >&2
  exit 1
fi

"$brelint" config set Bon="$work/Bon" Komanda="$work/UKasu" Greska="$work/IzKase" Arhiva="$work/Arhiva" \
  Model=4 Port=1 Konekcija=0 IBFM=123456 Duzina=33 IsprazniBonFolder=1 >/dev/null
# Articles with codes and prices, so that the article window shows its columns.
"$brelint" articles import "$root/scripts/demo/artikli-lumora.txt" >/dev/null

mkdir -p "$out"
BRELINT_COM1=$pty BRELINT_SET_CLOCK=0 HOME=$work \
  xvfb-run -a -s "-screen 0 1024x768x24" "$brelint" --screenshot="$out"

echo "Pictures in ${out#"$root"/}:"
identify -format '  %f %wx%h\n' "$out"/*.png
