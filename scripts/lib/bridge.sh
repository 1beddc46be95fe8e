# Sourced by the scripts that run the real brelint against brelint-devsim
# (scripts/demo.sh, scripts/soak.sh): the two pids, their end, the wait for a
# condition, the device's start and the bridge's configuration for it.
# Only the two processes started through these pids are ended, each by its
# own pid.

devsim_pid=""
bridge_pid=""
cleanup() {
  for pid in $bridge_pid $devsim_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}
trap cleanup EXIT

# Waits up to $2 seconds until the command $1 succeeds, looking again every
# $wait_step seconds.
wait_step=${wait_step:-0.2}
wait_for() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    if ((SECONDS >= deadline)); then return 1; fi
    sleep "$wait_step"
  done
}

# start_devsim BIN MODEL JOURNAL SCRIPT: the simulated device in the current
# folder, model 4 on a free loopback TCP port, the others on a
# pseudo-terminal; its output in devsim.out and devsim.err. Sets devsim_pid
# and address (the port or the terminal's path).
start_devsim() {
  local bin=$1 model=$2 journal=$3 script=$4 where link
  if ((model == 4)); then
    # Port 0: the device takes a free port and prints it.
    link=(--tcp 0)
    where="^TCP 127.0.0.1:"
  else
    link=(--pty)
    where="^PTY "
  fi
  "$bin"/brelint-devsim --model "$model" "${link[@]}" --factory 123456 --journal "$journal" \
    --script "$script" >devsim.out 2>devsim.err &
  devsim_pid=$!
  wait_for 'grep -q "$where" devsim.out' 10 || {
    echo "The simulated device did not start:" >&2
    cat devsim.err >&2
    exit 1
  }
  address=$(sed -n "s/$where//p" devsim.out | head -n 1)
}

# configure_bridge BIN MODEL: the configuration in the current folder for the
# device at $address (receipts never emptied at Start, the four folders named
# relative to it), and the variable that points the bridge at the device.
configure_bridge() {
  local bin=$1 model=$2
  if ((model == 4)); then
    "$bin"/brelint config set Model=4 Konekcija=1 IP=127.0.0.1 IBFM=123456 Duzina=33 IsprazniBonFolder=1 \
      Bon=Bon Komanda=UKasu Greska=IzKase Arhiva=Arhiva
    export BRELINT_TCP_PORT=$address
  else
    "$bin"/brelint config set Model=1 Port=1 IBFM=123456 Duzina=33 IsprazniBonFolder=1 \
      Bon=Bon Komanda=UKasu Greska=IzKase Arhiva=Arhiva
    export BRELINT_COM1=$address
  fi
}
