# bash completion for ombrelis-cli: its commands, each command's options, the algorithm names after
# --algorithm, the values of an option whose help lists them, and file names where a command or an
# option takes a file. Everything is read from the tool's own --help, so the completion follows the
# tool it completes.

# The commands that the tool's help lists.
_ombrelis_cli_commands() {
  "$1" --help 2>/dev/null | awk '
    /^Commandes :$/ { listing = 1; next }
    listing && /^$/ { exit }
    listing && /^  [^ ]/ { print $1 }'
}

# "option placeholder" for each option of a command's help, the placeholder empty for a flag or an
# option whose value may be left out. An entry names its forms before its description, as in
# "-o, --output=FICHIER", "--depth N" or "-c, --check[=diagnose-first]"; a placeholder is written
# in capitals, and the one of any form holds for all of them.
_ombrelis_cli_options() {
  "$1" "$2" --help 2>/dev/null | awk '
    /^ +-/ {
      entry = $0
      sub(/^ +/, "", entry)
      sub(/  .*/, "", entry)
      n = split(entry, forms, /, /)
      value = ""
      for (i = 1; i <= n; i++)
        if (forms[i] !~ /\[=/ && match(forms[i], /[= ][A-Z][^ ]*$/)) value = substr(forms[i], RSTART + 1)
      for (i = 1; i <= n; i++) {
        name = forms[i]
        sub(/[[= ].*/, "", name)
        if (!(name in seen)) { seen[name] = 1; print name, value }
      }
    }'
}

# The algorithm names of a command's "Algorithmes :" section: one name at the start of each entry,
# or several separated by commas.
_ombrelis_cli_algorithms() {
  "$1" "$2" --help 2>/dev/null | awk '
    /^Algorithmes :$/ { listing = 1; next }
    listing && /^$/ { exit }
    listing && /^  [^ ]/ {
      sub(/^  /, ""); sub(/  .*/, ""); gsub(/,/, " ")
      print
    }'
}

# The values a command's help lists for an option: in a section headed "... (--OPTION) :", one at the
# start of each entry; and wherever the help writes the option with a value in lower case, as in
# "--check[=diagnose-first]" or "(aussi --check=silent)". Each value is named once.
_ombrelis_cli_values() {
  "$1" "$2" --help 2>/dev/null | awk -v option="$3" '
    $0 ~ "\\(" option "\\) :$" { listing = 1; next }
    listing && /^$/ { listing = 0; next }
    listing && /^  [^ ]/ { print $1; next }
    {
      line = $0
      while (match(line, option "\\[?=[a-z][a-z-]*")) {
        value = substr(line, RSTART, RLENGTH)
        sub(/^[^=]*=/, "", value)
        print value
        line = substr(line, RSTART + RLENGTH)
      }
    }' | awk '!seen[$0]++'
}

_ombrelis_cli() {
  local cur prev words cword split
  _init_completion -s || return
  local program=${words[0]}

  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "$(_ombrelis_cli_commands "$program") --help --version" -- "$cur"))
    return
  fi
  local command=${words[1]}
  local options
  options=$(_ombrelis_cli_options "$program" "$command")

  if [[ $prev == --algorithm ]]; then
    # One name or a list of them: the names before the last comma stay as they are.
    local named="" name names=""
    [[ $cur == *,* ]] && named=${cur%,*},
    # A name already in the list is not offered again.
    for name in $(_ombrelis_cli_algorithms "$program" "$command"); do
      [[ ,$named == *,$name,* ]] || names+=" $name"
    done
    COMPREPLY=($(compgen -P "$named" -W "$names" -- "${cur##*,}"))
    # Where the option takes a list, the next name may follow a comma.
    [[ $(awk '$1 == "--algorithm" { print $2 }' <<<"$options") == *,* ]] && compopt -o nospace
    return
  fi
  if [[ $prev == --* ]]; then
    local values
    values=$(_ombrelis_cli_values "$program" "$command" "$prev")
    if [[ -n $values ]]; then
      COMPREPLY=($(compgen -W "$values" -- "$cur"))
      return
    fi
  fi
  if [[ $prev == -* ]]; then
    case $(awk -v option="$prev" '$1 == option { print $2 }' <<<"$options") in
      "") ;;
      FICHIER) _filedir; return ;;
      DOSSIER) _filedir -d; return ;;
      *) return ;;
    esac
  fi
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(awk '{ print $1 }' <<<"$options")" -- "$cur"))
    return
  fi
  # Operands: the files of a command whose usage names them.
  if "$program" "$command" --help 2>/dev/null | head -n 1 | grep -q 'FICHIER'; then
    _filedir
  fi
}
complete -F _ombrelis_cli ombrelis-cli
