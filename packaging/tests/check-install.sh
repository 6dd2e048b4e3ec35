#!/usr/bin/env bash
# Installs a build into a new folder and checks that it holds exactly the programs and the desktop's
# files, that the desktop entry is valid and that the installed programs start.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/Ombrelis
  bin/ombrelis-cli
  share/applications/ombrelis.desktop
  share/icons/hicolor/scalable/apps/ombrelis.svg
)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$actual" != "$wanted" ]; then
  echo "installed files differ from those expected:" >&2
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  exit 1
fi

desktop-file-validate "$prefix/share/applications/ombrelis.desktop"
grep -qx 'Exec=Ombrelis' "$prefix/share/applications/ombrelis.desktop"
[ -x "$prefix/bin/Ombrelis" ] && [ -x "$prefix/bin/ombrelis-cli" ]
"$prefix/bin/ombrelis-cli" --version | grep -q '^ombrelis-cli '
echo "installed: ${#expected[@]} files, as expected"
