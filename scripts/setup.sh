#!/usr/bin/env bash
# Installs the Debian packages that building, running, packaging and testing need, and only those
# that are missing: as root directly, otherwise through sudo. A user with neither is told the one
# command to have run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
<<<<<<< HEAD
  qt6-base-dev libqt6widgets6 libgl-dev qt6-svg-dev qt6-wayland
  libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip x11-utils imagemagick python3 dbus-daemon mate-settings-daemon
  gnuplot-nox time
=======
  qt6-base-dev libqt6widgets6 libgl-dev qt6-svg-dev
  libicu-dev libboost-dev libtbb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils imagemagick python3
  gnuplot-nox time wamerican
  desktop-file-utils
>>>>>>> main
  fonts-dejavu-core fonts-liberation
  dpkg-dev help2man locales man-db bash-completion desktop-file-utils appstream
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "Paquets manquants : ${missing[*]}" >&2
  echo "Ni root ni sudo : faites lancer par root la commande suivante, puis relancez ce script :" >&2
  echo "apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installation des paquets manquants : ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}"
