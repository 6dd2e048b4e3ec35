#!/usr/bin/env bash
# Completes ombrelis-cli command lines as bash does on TAB, with the given completion file and the
# programs of the given folder, and checks what it offers.
# Usage: check-completion.sh COMPLETION_FILE BIN_DIR
set -uo pipefail
completion=$1
export PATH="$2:$PATH"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"
# Outside a real TAB, bash refuses compopt; what it would set does not change the candidates.
compopt() { :; }
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
mkdir "$files/inside"
touch "$files/input.txt" "$files/out.json"

# What bash offers for a line with the cursor at its end, one candidate a line, sorted. Bash cuts
# words at "=" as well as at spaces.
offered() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _ombrelis_cli ombrelis-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

failures=0
expect() {  # line, expected candidates separated by spaces ("" for none)
  local got wanted
  got=$(offered "$1")
  wanted=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | LC_ALL=C sort)
  if [ "$got" != "$wanted" ]; then
    echo "« $1 » offers [$(echo $got)], expected [$2]" >&2
    failures=$((failures + 1))
  fi
}

expect "ombrelis-cli be" "bench"
expect "ombrelis-cli " "sort bench sweep generate --help --version"
expect "ombrelis-cli --v" "--version"
expect "ombrelis-cli sort --al" "--algorithm"
expect "ombrelis-cli sort --algorithm " "ombrelis quicksort"
expect "ombrelis-cli sort --algorithm=q" "quicksort"
expect "ombrelis-cli bench --algorithm ombrelis,std-s" "ombrelis,std-sort ombrelis,std-stable-sort"
expect "ombrelis-cli sweep --algorithm mu" "multikey-quicksort"
expect "ombrelis-cli sort -" "--algorithm --depth --descending -z --zero-terminated --help"
expect "ombrelis-cli sort $files/in" "$files/input.txt $files/inside"
expect "ombrelis-cli sort --descending $files/o" "$files/out.json"
expect "ombrelis-cli bench --json $files/o" "$files/out.json"
expect "ombrelis-cli bench --count " ""
expect "ombrelis-cli generate " ""
expect "ombrelis-cli generate --s" "--seed"

# Every algorithm that bench accepts is offered, and every one offered is accepted.
accepted=$(ombrelis-cli bench --algorithm '?' 2>&1 | sed -n 's/.*(choix : \([^)]*\)).*/\1/p' | tr -d ' ' | tr ',' ' ')
[ -n "$accepted" ] || { echo "bench names no algorithm in its message" >&2; failures=$((failures + 1)); }
expect "ombrelis-cli bench --algorithm " "$accepted"

if ((failures)); then
  echo "$failures completion(s) wrong" >&2
  exit 1
fi
echo "completion: every case as expected"
