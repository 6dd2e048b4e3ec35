#!/usr/bin/env bash
# Writes the French manual pages of ombrelis-cli and of each command that its --help lists, from
# their --help with help2man, compressed as Debian keeps them: ombrelis-cli.1.gz and, for each
# command, ombrelis-cli-COMMAND.1.gz. The one-line description of a command is its line in the
# tool's help.
# Usage: manpages.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2

# help2man names the sections in the language of its locale; the machine need not have a French
# locale installed, so one is made beside the pages.
locales=$out/locale
if [ ! -f "$locales/fr_FR.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$locales"
  localedef --no-archive -c -i fr_FR -f UTF-8 "$locales/fr_FR.UTF-8"
fi

pages=$out/man1
rm -rf "$pages"
mkdir -p "$pages"
version=$("$program" --version | awk '{print $2}')

# "name<TAB>description" for each command of the tool's help, continuation lines joined.
commands=$("$program" --help | awk '
  /^Commandes :$/ { listing = 1; next }
  listing && /^$/ { exit }
  listing && /^  [^ ]/ { if (name) print name "\t" text; name = $1; sub(/^  [^ ]+ +/, ""); text = $0; next }
  listing { sub(/^ +/, ""); text = text " " $0 }
  END { if (name) print name "\t" text }')

see_also() {
  local page
  for page in "$@"; do printf '.BR %s (1)%s\n' "$page" ","; done | sed '$ s/,$//'
}

write_page() {  # page-name description command-line see-also-pages...
  local page=$1 description=$2 command=$3
  shift 3
  {
    printf '[NOM]\n%s \\- %s\n\n[VOIR AUSSI]\n' "$page" "$description"
    see_also "$@"
  } >"$pages/$page.h2m"
  env LOCPATH="$locales" LC_ALL=fr_FR.UTF-8 help2man --no-info --locale=fr_FR.UTF-8 --section=1 --manual="Commandes" \
    --version-string="$page $version" --include="$pages/$page.h2m" \
    --output="$pages/$page.1" "$command"
  rm "$pages/$page.h2m"
  gzip -9n "$pages/$page.1"
}

command_pages=()
while IFS=$'\t' read -r name description; do command_pages+=("ombrelis-cli-$name"); done <<<"$commands"
write_page ombrelis-cli "trie des listes de chaînes avec les routines d'Ombrelis et mesure ces tris" \
  "$program" "${command_pages[@]}"
while IFS=$'\t' read -r name description; do
  write_page "ombrelis-cli-$name" "$description" "$program $name" ombrelis-cli
done <<<"$commands"
