#!/usr/bin/env bash
# Builds the Debian package of this build folder into a scratch folder,
# unpacks it into a scratch root and checks what an installation gets: the
# file list, the control fields, the maintainer scripts, the units (with
# systemd-analyze verify when present), the desktop entry and the manual
# pages. Exit code 77 (skipped) when cpack or dpkg-deb is missing.
#
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2

for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch"/out/brelint_*.deb)
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"

# Every file of the package, and nothing else.
expected="./lib/systemd/system/brelint.service
./usr/bin/brelint
./usr/bin/brelint-devsim
./usr/lib/systemd/user/brelint.service
./usr/libexec/brelint/brelint-desktop
./usr/share/applications/brelint.desktop
./usr/share/brelint/Pomoc.html
./usr/share/doc/brelint/README.devsim.md
./usr/share/doc/brelint/README.md
./usr/share/doc/brelint/copyright
./usr/share/icons/hicolor/scalable/apps/brelint.svg
./usr/share/man/man1/brelint-devsim.1.gz
./usr/share/man/man1/brelint.1.gz"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$actual" != "$expected" ]; then
  fail "the package's files differ from the list:"
  diff <(echo "$expected") <(echo "$actual") || true
fi
for program in brelint brelint-devsim brelint-desktop; do
  path=$(echo "$actual" | grep "/$program\$" | head -n 1)
  [ -x "$root/$path" ] || fail "$path is not executable"
done
# The help button looks in ../share/brelint from the program's folder.
[ -f "$root/usr/bin/../share/brelint/Pomoc.html" ] || fail "the help file is not where the program looks"

# The control fields: the one version, the service's user made by adduser.
field() { sed -n "s/^$1: //p" "$scratch/control/control"; }
[ "$(field Package)" = brelint ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
case "$(field Depends)" in
*adduser*libqt6core6*) ;;
*) fail "Depends: $(field Depends)" ;;
esac
"$root/usr/bin/brelint" --version | grep -qx "Brelint v$version" || fail "brelint --version is not $version"
for script in postinst prerm postrm; do
  [ -x "$scratch/control/$script" ] || fail "$script is missing or not executable"
  sh -n "$scratch/control/$script" || fail "$script is not valid sh"
done

# The system unit: its user, group, folder, restart and stop, and an
# ExecStart the installed program understands.
unit=$root/lib/systemd/system/brelint.service
for line in User=brelint SupplementaryGroups=dialout WorkingDirectory=/var/lib/brelint Restart=on-failure \
  KillSignal=SIGTERM WantedBy=multi-user.target; do
  grep -qx "$line" "$unit" || fail "the system unit has no $line"
done
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
program=${exec_start%% *}
[ "$program" = /usr/bin/brelint ] || fail "ExecStart runs $program"
help=$("$root$program" --help)
for option in ${exec_start#* }; do
  case "$help" in
  *"${option%%=*}"*) ;;
  *) fail "ExecStart's $option is not in brelint --help" ;;
  esac
done
case " $exec_start " in
*" --headless "*) ;;
*) fail "ExecStart is not headless: $exec_start" ;;
esac
user_unit=$root/usr/lib/systemd/user/brelint.service
grep -qx "ExecStart=/usr/libexec/brelint/brelint-desktop" "$user_unit" || fail "the user unit does not start the desktop's bridge"

if command -v systemd-analyze >/dev/null; then
  # A copy of the root with this machine's own units beside the package's,
  # for the targets they name; the program of ExecStart and the page of
  # Documentation= are looked up in it. systemd 252 cannot verify a user
  # unit under --root, so the user unit is read as a system one: its keys
  # and its program are checked all the same. Any complaint is a failure.
  check=$scratch/check
  cp -a "$root" "$check"
  mkdir -p "$check/usr/lib/systemd/system"
  cp -a /usr/lib/systemd/system/. "$check/usr/lib/systemd/system/" 2>/dev/null || true
  # The user unit gets a name of its own there, or the system unit of the
  # same name would be read in its place.
  mkdir -p "$check/etc/systemd/system"
  cp "$user_unit" "$check/etc/systemd/system/brelint-session.service"
  for u in lib/systemd/system/brelint.service etc/systemd/system/brelint-session.service; do
    out=$(MANPATH=$check/usr/share/man systemd-analyze verify --root="$check" "$check/$u" 2>&1) && [ -z "$out" ] ||
      fail "systemd-analyze verify $u: $out"
  done
else
  echo "SKIP: systemd-analyze is missing: the units are not verified"
fi

# The desktop entry starts the installed helper and names an installed icon.
entry=$root/usr/share/applications/brelint.desktop
grep -qx "Exec=/usr/libexec/brelint/brelint-desktop" "$entry" || fail "the desktop entry's Exec"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi

# The manual pages carry every option of each program's --help.
for program in brelint brelint-devsim; do
  page=$(gzip -dc "$root/usr/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
  case "$page" in
  *".SH SYNOPSIS"*) ;;
  *) fail "$program.1 has no synopsis" ;;
  esac
  for option in $("$root/usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    case "$page" in
    *"$option"*) ;;
    *) fail "$program.1 lacks $option" ;;
    esac
  done
  if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$root/usr/share/man/man1/$program.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$program.1: $warnings"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package $(basename "$deb"): files, control, units and pages as expected"
