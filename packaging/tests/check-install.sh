#!/usr/bin/env bash
# Installs a build into a new folder, as "cmake --install" does for a user, and checks the tree.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$(dirname "$0")/check-installed-tree.sh" "$prefix"
