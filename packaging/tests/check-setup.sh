#!/usr/bin/env bash
# Runs scripts/setup.sh as a user who is not root, on a PATH whose dpkg-query reports the packages
# of MISSING as not installed and whose locale lists only the locales of LOCALES, with and without
# sudo, and checks what it does and says.
# Usage: check-setup.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$1/scripts/setup.sh" "$work/setup.sh"
mkdir "$work/bin" "$work/log"
chmod 777 "$work/log"
ln -s "$(command -v id)" "$work/bin/id"
ln -s "$(command -v tr)" "$work/bin/tr"
ln -s "$(command -v sleep)" "$work/bin/sleep"
# Slow between names, as a busy machine may be: a reader that stops at the name it looks for leaves
# the next one to a closed pipe.
cat >"$work/bin/locale" <<'FAKE'
#!/bin/sh
# locale -a
for name in $LOCALES; do
  echo "$name"
  sleep 0.05
done
FAKE
chmod 755 "$work/bin/locale"
all_locales="C C.utf8 POSIX fr_FR.utf8 fr_FR.iso88591 en_US.utf8"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE
for package in $MISSING; do [ "$package" = "$3" ] && exit 1; done
printf 'install ok installed'
FAKE
chmod 755 "$work/bin/dpkg-query"
mkdir "$work/sudo-bin"
cat >"$work/sudo-bin/sudo" <<FAKE
#!/bin/sh
echo "\$*" >>"$work/log/sudo"
FAKE
chmod 755 "$work/sudo-bin/sudo"

# Runs the set-up as someone other than root, with the given PATH, missing packages and locales.
setup_as_user() {
  local path=$1 missing=$2 locales=${3:-$all_locales}
  local command=(env -i PATH="$path" MISSING="$missing" LOCALES="$locales" "$(command -v bash)" "$work/setup.sh")
  if [ "$(id -u)" -eq 0 ]; then
    command=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${command[@]}")
  fi
  "${command[@]}"
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# Neither root nor sudo: the one line to have run as root, and a failure.
status=0
said=$(setup_as_user "$work/bin" "xclip help2man" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "without sudo the set-up succeeded: $said"
lines=$(grep -c '^apt-get install' <<<"$said" || true)
[ "$lines" -eq 1 ] || fail "without sudo the set-up gave $lines apt-get lines: $said"
grep -qx 'apt-get install --no-install-recommends xclip help2man' <<<"$said" ||
  fail "without sudo the set-up did not name the missing packages: $said"
! grep -qi 'command not found' <<<"$said" || fail "without sudo: $said"
! grep -q 'localedef' <<<"$said" || fail "without sudo the set-up asked for locales it has: $said"

# Neither root nor sudo, a locale missing: the command that makes it, and a failure.
status=0
said=$(setup_as_user "$work/bin" "" "C fr_FR.utf8" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "without sudo and a locale the set-up succeeded: $said"
grep -qx 'localedef -i fr_FR -f ISO-8859-1 fr_FR.ISO-8859-1' <<<"$said" ||
  fail "without sudo the set-up did not name the missing locale: $said"
! grep -q 'apt-get' <<<"$said" || fail "without sudo the set-up asked for packages it has: $said"

# With sudo: the update and the install of the missing packages through it.
status=0
said=$(setup_as_user "$work/sudo-bin:$work/bin" "xclip" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "with sudo the set-up failed ($status): $said"
expected="apt-get update -qq
env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xclip"
[ "$(cat "$work/log/sudo" 2>/dev/null)" = "$expected" ] ||
  fail "with sudo the set-up ran: $(cat "$work/log/sudo" 2>/dev/null)"
rm -f "$work/log/sudo"

# Nothing missing: nothing to say and nothing to run.
status=0
said=$(setup_as_user "$work/sudo-bin:$work/bin" "" 2>&1) || status=$?
[ "$status" -eq 0 ] && [ -z "$said" ] && [ ! -e "$work/log/sudo" ] ||
  fail "with nothing missing the set-up said [$said] and ended with $status"

if ((failures)); then exit 1; fi
echo "set-up without root: every case as expected"
