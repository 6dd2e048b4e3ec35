#!/usr/bin/env bash
# Builds the Debian package of a build with cpack, as the README says, and checks it: the files it
# lists, the dependencies computed from the programs, and the programs of an unpacked copy, the
# window driven on a virtual X display.
# Usage: check-package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$("$build/bin/ombrelis-cli" --version | awk '{ print $2 }')
package=ombrelis_${version}_$(dpkg --print-architecture).deb
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$work/out/$package
[ -f "$deb" ] || { echo "cpack made no $package:" >&2; ls "$work/out" >&2; exit 1; }

listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
wanted=$("$here/expected-files.sh" "$build/bin/ombrelis-cli")
if [ "$listed" != "$wanted" ]; then
  echo "the package lists other files than expected (< expected, > listed):" >&2
  diff <(echo "$wanted") <(echo "$listed") >&2 || true
  exit 1
fi

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libicu; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends" >&2; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = ombrelis ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]

dpkg-deb -x "$deb" "$work/root"
"$here/check-installed-tree.sh" "$work/root/usr"
status=0
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -noreset" \
  python3 "$source/window/tests/ombrelis_e2e.py" "$work/root/usr/bin/Ombrelis" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
echo "package $package: checked"
