#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6widgets6 libgl-dev qt6-svg-dev
  libicu-dev libboost-dev libtbb-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils imagemagick python3
  gnuplot-nox time wamerican
  desktop-file-utils
  locales
  fonts-dejavu-core fonts-liberation
)

# The locales that the tests of the locale's collation and character set compare with GNU sort in.
locales=(fr_FR.UTF-8:UTF-8 fr_FR.ISO-8859-1:ISO-8859-1)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installation des paquets manquants : ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for entry in "${locales[@]}"; do
  name=${entry%%:*} charset=${entry#*:}
  # locale -a lists the character set in lower case without dashes: fr_FR.utf8, fr_FR.iso88591.
  listed="${name%%.*}.$(echo "$charset" | tr -d '-' | tr '[:upper:]' '[:lower:]')"
  locale -a 2>/dev/null | grep -qx "$listed" && continue
  echo "Création de la locale $name" >&2
  "${sudo[@]}" localedef -i "${name%%.*}" -f "$charset" "$name"
done
