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
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# The line offers exactly these candidates, separated by spaces ("" for none).
expect() {
  local got wanted
  got=$(offered "$1")
  wanted=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | LC_ALL=C sort)
  [ "$got" = "$wanted" ] || fail "« $1 » offers [$(echo $got)], expected [$2]"
}

# The line offers at least these candidates.
expect_among() {
  local got candidate
  got=$(offered "$1")
  for candidate in $2; do
    grep -qxF -- "$candidate" <<<"$got" || fail "« $1 » offers [$(echo $got)], without $candidate"
  done
}

expect "ombrelis-cli be" "bench"
expect "ombrelis-cli --v" "--version"
expect_among "ombrelis-cli " "sort bench sweep generate --help --version"
expect "ombrelis-cli sort --al" "--algorithm"
expect "ombrelis-cli sort --algorithm=q" "quicksort"
expect "ombrelis-cli bench --algorithm ombrelis,std-s" "ombrelis,std-sort ombrelis,std-sort-parallel ombrelis,std-stable-sort"
expect "ombrelis-cli sweep --algorithm mu" "multikey-quicksort"
expect_among "ombrelis-cli sort -" "--algorithm --depth -z --zero-terminated --help"
expect_among "ombrelis-cli generate -" "--count --length --seed -z --zero-terminated --help"
expect "ombrelis-cli sort $files/in" "$files/input.txt $files/inside"
expect "ombrelis-cli sort --depth 3 $files/o" "$files/out.json"
expect "ombrelis-cli bench --json $files/o" "$files/out.json"
expect "ombrelis-cli sweep --csv=$files/o" "$files/out.json"
expect "ombrelis-cli sort -o $files/o" "$files/out.json"
expect "ombrelis-cli sort --temporary-directory $files/i" "$files/inside"
expect "ombrelis-cli bench --count " ""
expect_among "ombrelis-cli bench --kind " "letters dna bytes common-prefix few-distinct words paths long-prefix identical"
expect "ombrelis-cli generate --kind=co" "common-prefix"
expect "ombrelis-cli sweep --kind w" "words"
expect "ombrelis-cli sort --check=" "diagnose-first quiet silent"
expect "ombrelis-cli sort --check=q" "quiet"
expect "ombrelis-cli sweep --vary " "count length depth"
expect "ombrelis-cli sort --sort=n" "numeric"
expect "ombrelis-cli sort --sort " "general-numeric human-numeric month numeric random version"
# A name already in the list is not offered again.
expect "ombrelis-cli bench --algorithm ombrelis,ombrelis" "ombrelis,ombrelis-parallel"
expect "ombrelis-cli bench --algorithm std-sort,ombrelis,std-s" "std-sort,ombrelis,std-sort-parallel std-sort,ombrelis,std-stable-sort"
expect "ombrelis-cli generate " ""

# Every kind offered is one that generate accepts (-z, which the bytes kind needs).
for kind in $(offered "ombrelis-cli generate --kind "); do
  ombrelis-cli generate --kind "$kind" --count 1 -z >/dev/null || fail "generate refuses the offered kind $kind"
done

# Every algorithm offered is one that the command accepts, and every one that bench names when it
# refuses a name is offered.
for command in sort bench sweep; do
  offered_names=$(offered "ombrelis-cli $command --algorithm ")
  [ -n "$offered_names" ] || fail "$command --algorithm offers no name"
  for name in $offered_names; do
    said=$(ombrelis-cli $command --algorithm "$name" --help 2>&1) || fail "$command refuses the offered $name: $said"
  done
done
expect_among "ombrelis-cli sort --algorithm " "ombrelis quicksort"
refused=$(ombrelis-cli bench --algorithm '?' 2>&1 | sed -n 's/.*(choix : \([^)]*\)).*/\1/p' | tr -d ' ' | tr ',' ' ')
[ -n "$refused" ] || fail "bench names no algorithm when it refuses one"
expect "ombrelis-cli bench --algorithm " "$refused"

if ((failures)); then
  echo "$failures completion(s) wrong" >&2
  exit 1
fi
echo "completion: every case as expected"
