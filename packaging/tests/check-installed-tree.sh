#!/usr/bin/env bash
# Checks an installed tree as a user of it would find it: exactly the expected files, a valid desktop
# entry and AppStream record, manual pages that render with their accents, and programs that start.
# Usage: check-installed-tree.sh PREFIX
set -euo pipefail
prefix=$1
here=$(dirname "$0")

actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
wanted=$("$here/expected-files.sh" "$prefix/bin/ombrelis-cli")
if [ "$actual" != "$wanted" ]; then
  echo "the installed files differ from those expected (< expected, > installed):" >&2
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  exit 1
fi

desktop-file-validate "$prefix/share/applications/org.ombrelis.Ombrelis.desktop"
grep -qx 'Exec=Ombrelis' "$prefix/share/applications/org.ombrelis.Ombrelis.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.ombrelis.Ombrelis.metainfo.xml" >/dev/null

for page in "$prefix"/share/man/man1/*.1.gz; do
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1)
  if ! grep -q 'chaînes' <<<"$rendered" || ! grep -q '^NOM' <<<"$rendered"; then
    echo "$page does not render in French with its accents:" >&2
    head -20 <<<"$rendered" >&2
    exit 1
  fi
done

# "man Ombrelis" finds the window's page, as "man ombrelis-cli" finds the tool's.
for page in Ombrelis ombrelis-cli; do
  MANPATH="$prefix/share/man" man -w "$page" >/dev/null || { echo "man $page finds no page" >&2; exit 1; }
done

version=$("$prefix/bin/ombrelis-cli" --version)
[[ $version =~ ^ombrelis-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "ombrelis-cli --version: $version" >&2; exit 1; }

# The window runs its event loop until it is closed: still running after two seconds, it has
# started (a missing library or platform plug-in ends it at once).
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
QT_QPA_PLATFORM=offscreen "$prefix/bin/Ombrelis" 2>"$errors" &
window=$!
sleep 2
if ! kill -0 "$window" 2>/dev/null; then
  wait "$window" || true
  echo "the window ended at once:" >&2
  cat "$errors" >&2
  exit 1
fi
kill "$window"
wait "$window" 2>/dev/null || true
echo "installed tree: $(wc -l <<<"$actual") files as expected; the programs start"
