#!/usr/bin/env bash
# Prints, sorted, the files that an installation holds, relative to its prefix: the two programs,
# the desktop's files, the completion, the window's manual page, and a manual page for the tool and
# for each command that its help lists.
# Usage: expected-files.sh PROGRAM
set -euo pipefail
program=$1
{
  printf '%s\n' bin/Ombrelis bin/ombrelis-cli \
    share/applications/org.ombrelis.Ombrelis.desktop \
    share/icons/hicolor/scalable/apps/org.ombrelis.Ombrelis.svg \
    share/metainfo/org.ombrelis.Ombrelis.metainfo.xml \
    share/bash-completion/completions/ombrelis-cli \
    share/man/man1/ombrelis-cli.1.gz \
    share/man/man1/Ombrelis.1.gz
  "$program" --help | awk '/^Commandes :$/ { on = 1; next } on && /^$/ { exit } on && /^  [^ ]/ { print $1 }' |
    sed 's|.*|share/man/man1/ombrelis-cli-&.1.gz|'
} | LC_ALL=C sort
