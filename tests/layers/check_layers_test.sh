#!/usr/bin/env bash
# The folder check refuses an include of a folder that is not declared,
# and passes the bridge's own tree. Arguments: the check script, the real
# source folder and the real layers file.
set -u
check=$1 src=$2 layers=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

cmake -DSRC="$src" -DLAYERS="$layers" -DSTAMP="$work/ok" -P "$check" >/dev/null 2>&1 ||
  fail "the bridge's own tree is refused"

mkdir -p "$work/src/core" "$work/src/intake" "$work/src/shell"
printf 'core: platform\nintake: core platform\nshell: intake core platform\n' >"$work/layers"
printf '#include "platform/Loop.h"\n' >"$work/src/core/A.h"
printf '#include "core/A.h"\n' >"$work/src/intake/B.cpp"
printf '#include "intake/B.h"\n' >"$work/src/shell/C.cpp"
cmake -DSRC="$work/src" -DLAYERS="$work/layers" -DSTAMP="$work/ok2" -P "$check" >/dev/null 2>&1 ||
  fail "declared includes are refused"

# An include upwards, as a circle would need.
printf '#include "shell/C.h"\n' >>"$work/src/intake/B.cpp"
out=$(cmake -DSRC="$work/src" -DLAYERS="$work/layers" -DSTAMP="$work/ok3" -P "$check" 2>&1) &&
  fail "an undeclared include passes"
grep -q 'intake/B.cpp: #include "shell/C.h"' <<<"$out" || fail "the refusal does not name the include: $out"
[ ! -e "$work/ok3" ] || fail "a refused tree leaves the stamp"
echo "1 passed, 0 failed"
