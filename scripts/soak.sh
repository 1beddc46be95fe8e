#!/usr/bin/env bash
# Kill soak: the real brelint, headless, against brelint-devsim, killed with
# SIGKILL at random moments while receipts flow, then started again on the
# same working directory and the same device, as a shop's computer losing
# power. After the last kill one more run takes every file left, and the
# outcome is checked:
#   - every receipt dropped is exactly once in the archive, the error folder
#     or the receipt folder, and an archived copy is the file as dropped;
#   - both tables still open (brelint config get, brelint articles export);
#   - no receipt is closed twice in the device's journal unless the operator
#     chose to print it again (each run's --interrupted= is drawn at random:
#     print, archive or error; a "print" answer to a question about a file
#     is the operator's choice).
#
#   scripts/soak.sh [--kills N] [--model 1|4] [--seed S] [--keep]
#
# Builds build/ first. Works in a fresh folder under /tmp (kept with
# --keep, or when a check fails). Ends with one line of figures and exits 1
# when an invariant was broken. Only the processes it starts are ended,
# each by its own pid.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

kills=100
model=1
seed=$$
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) kills=$2; shift 2 ;;
    --model) model=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: scripts/soak.sh [--kills N] [--model 1|4] [--seed S] [--keep]" >&2; exit 2 ;;
  esac
done
case "$model" in 1 | 4) ;; *) echo "The soak runs model 1 (Tessaro) or model 4 (Lumora)." >&2; exit 2 ;; esac
RANDOM=$seed

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${BRELINT_JOBS:-4}" --target brelint brelint-devsim >/dev/null
bin=$root/build

work=$(mktemp -d /tmp/brelint-soak-XXXXXX)
mkdir -p "$work"/{Bon,UKasu,IzKase,Arhiva,sent,runs}
cd "$work"

wait_step=0.05
# shellcheck source=lib/bridge.sh
source "$root/scripts/lib/bridge.sh"

cat >devsim.script <<'EOF'
article 1 price=5000 tax=2 code=8600000000017 name=HLEB BELI
EOF
start_devsim "$bin" "$model" "$work/journal.txt" devsim.script

# IsprazniBonFolder=1 ("NE"): receipts are never emptied at Start, every
# file must be accounted for.
configure_bridge "$bin" "$model" >/dev/null
if ((model == 4)); then
  printf '000018600000000017HLEB BELI                        000005000860000000001702\r\n' >artikli.txt
else
  printf '00018600000000017HLEB BELI                        000005000860000000001702\r\n' >artikli.txt
fi
"$bin"/brelint articles import artikli.txt
export BRELINT_SET_CLOCK=0

# Receipt n sells 1 + n/1000 of the bread: the journal's quantity names the
# file.
next=1
drop() {
  local name total
  name=$(printf '%05d.bon' "$next")
  total=$((5000 + 5 * next))
  {
    printf '100010120251230000000007\r\n'
    printf '200%-33s%8d%8d00%-13s%2d\r\n' "HLEB BELI" 5000 $((1000 + next)) 8600000000017 2
    printf '300%8d%2d\r\n' "$total" 0
  } >"sent/$name"
  cp "sent/$name" "Bon/.$name.part"
  mv "Bon/.$name.part" "Bon/$name"
  next=$((next + 1))
}

policies=(print archive error)
run=0
start_bridge() {
  local policy=$1
  run=$((run + 1))
  "$bin"/brelint --headless --choice=1 --interrupted="$policy" >"runs/$run.out" 2>"runs/$run.err" &
  bridge_pid=$!
}

for ((k = 1; k <= kills; k++)); do
  while [ "$(find Bon -maxdepth 1 -name '*.bon' | wc -l)" -lt 3 ]; do drop; done
  start_bridge "${policies[RANDOM % 3]}"
  # Anywhere from before the start-up load to a few receipts in.
  sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
  kill -KILL "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
  bridge_pid=""
done

# One more run takes what is left.
start_bridge error
drained=1
wait_for '[ -z "$(find Bon -maxdepth 1 -name "*.bon")" ] && [ ! -e prekid.txt ]' 120 || drained=0
kill -TERM "$bridge_pid" 2>/dev/null || true
wait "$bridge_pid" 2>/dev/null || true
bridge_pid=""
kill -TERM "$devsim_pid" 2>/dev/null || true
wait "$devsim_pid" 2>/dev/null || true
devsim_pid=""

violations=0
fail() {
  echo "VIOLATION: $*"
  violations=$((violations + 1))
}
((drained)) || fail "the last run did not take every file within 120 s (the bridge stalled or stopped)"

# Files the operator had printed again: the question's answer names them.
chosen=" "
for out in runs/*.out; do
  while read -r f; do chosen+="$f "; done < <(sed -n 's/.*radio na fajlu \([0-9]*\)\.bon\..*Izabrano: Stampaj ponovo\..*/\1/p' "$out")
done

# Closed receipts per file, from the device's journal.
declare -A closed=()
while read -r n; do closed[$n]=$((${closed[$n]:-0} + 1)); done < <(
  awk '/^RECEIPT OPEN/ {q = ""} /^SALE/ {for (i = 1; i <= NF; i++) if ($i ~ /^qty=/) q = substr($i, 5)}
       /^RECEIPT CLOSED/ && q != "" {printf "%05d\n", q * 1000 - 1000 + 0.5}' journal.txt)

unasked=0
asked=0
files=$((next - 1))
for ((n = 1; n <= files; n++)); do
  name=$(printf '%05d' "$n")
  places=0
  [ -e "Bon/$name.bon" ] && places=$((places + 1))
  [ -e "IzKase/$name.err" ] && places=$((places + 1))
  archived=$(find Arhiva -type f -name "$name.*" | wc -l)
  places=$((places + archived))
  ((places == 1)) || fail "$name.bon is in $places places"
  while read -r copy; do
    cmp -s "$copy" "sent/$name.bon" || fail "$copy is not the receipt as dropped"
  done < <(find Arhiva -type f -name "$name.*")
  c=${closed[$name]:-0}
  if ((c > 1)); then
    if [[ "$chosen" == *" $name "* ]]; then asked=$((asked + c - 1)); else unasked=$((unasked + c - 1)); fi
  fi
done
((unasked == 0)) || fail "$unasked receipts closed again without the operator's choice"
for extra in IzKase/*.err.* Arhiva/*/*.bon.*; do
  [ -e "$extra" ] && fail "$extra: a result was kept beside another of the same name"
done
"$bin"/brelint config get Model >/dev/null || fail "Konfiguracija.dat does not open"
"$bin"/brelint articles export check.txt >/dev/null || fail "artikli.dat does not open"

printed=$(grep -c '^RECEIPT CLOSED' journal.txt || true)
echo "soak: model $model, seed $seed, kills $kills, files $files, receipts closed $printed," \
  "in archive $(find Arhiva -type f | wc -l), in error folder $(find IzKase -name '*.err' | wc -l)," \
  "violations $violations, unasked reprints $unasked, reprints the operator chose $asked"
if ((violations > 0 || keep)); then
  echo "work folder kept: $work"
else
  cd / && rm -rf "$work"
fi
((violations == 0))
