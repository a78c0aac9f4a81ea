# bash completion for cssfilter. Made by cssfilter_manual from tools/command_table.cpp; do not edit.
_cssfilter() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} != -* ]] && { command=${COMP_WORDS[i]}; break; }
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W 'import export dump convert wrap build --help --version' -- "$cur"))
    return
  fi
  local equals=
  [[ $cur == = ]] && { cur=; equals==; }
  [[ $prev == = ]] && { prev=${COMP_WORDS[COMP_CWORD-2]}; equals==; }
  case $command:$prev$equals in
    import:--encoding|import:--encoding=) COMPREPLY=($(compgen -W 'auto ansi utf-8' -- "$cur")); return ;;
    convert:--encoding|convert:--encoding=) COMPREPLY=($(compgen -W 'auto ansi utf-8' -- "$cur")); return ;;
    convert:--report=) COMPREPLY=($(compgen -W 'text json' -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    case $command in
      import) options='--encoding --strict --skip-at-rule-blocks --force --help' ;;
      export) options='--skip-unwritable --force --help' ;;
      dump) options='--json --help' ;;
      convert) options='--encoding --strict --skip-at-rule-blocks --skip-unwritable --report --html --force --help' ;;
      wrap) options='--force --help' ;;
      build) options='--force --help' ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _cssfilter cssfilter
