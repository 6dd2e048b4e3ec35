#!/usr/bin/env bash
# Installs the Debian packages and makes the locales that building, running, packaging and testing
# need, only those that are missing: directly as root, otherwise through sudo. A user with neither
# is shown the commands to have run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6widgets6 libgl-dev qt6-svg-dev qt6-wayland
  libicu-dev libboost-dev libtbb-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils imagemagick python3 dbus-daemon mate-settings-daemon weston xfwm4
  gnuplot-nox time wamerican wfrench acl
  locales
  fonts-dejavu-core fonts-liberation
  dpkg-dev help2man man-db bash-completion desktop-file-utils appstream
)

# The locales that the tests of the locale's collation and character set compare with GNU sort in,
# and those its figures are measured in.
locales=(fr_FR.UTF-8:UTF-8 fr_FR.ISO-8859-1:ISO-8859-1 en_US.UTF-8:UTF-8)

# Each listing is read whole before it is searched: a search that stopped at the first match would
# close the pipe on a writer still writing, and with pipefail its broken pipe would read as a miss.
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == *'install ok installed'* ]] || missing+=("$package")
done

available_locales=$'\n'$(locale -a 2>/dev/null || true)$'\n'
missing_locales=()
for entry in "${locales[@]}"; do
  name=${entry%%:*} charset=${entry#*:}
  # locale -a lists the character set in lower case without dashes: fr_FR.utf8, fr_FR.iso88591.
  listed="${name%%.*}.$(echo "$charset" | tr -d '-' | tr '[:upper:]' '[:lower:]')"
  [[ $available_locales == *$'\n'"$listed"$'\n'* ]] || missing_locales+=("$entry")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "Ni root ni sudo : faites lancer par root ce qui suit, puis relancez ce script :" >&2
  [ ${#missing[@]} -eq 0 ] || echo "apt-get install --no-install-recommends ${missing[*]}" >&2
  for entry in "${missing_locales[@]}"; do
    name=${entry%%:*}
    echo "localedef -i ${name%%.*} -f ${entry#*:} $name" >&2
  done
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installation des paquets manquants : ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for entry in "${missing_locales[@]}"; do
  name=${entry%%:*}
  echo "Création de la locale $name" >&2
  "${as_root[@]}" localedef -i "${name%%.*}" -f "${entry#*:}" "$name"
done
