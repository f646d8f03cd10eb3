# bash completion for varnholt-cli

# The word as the shell will pass it: quotes and backslashes taken off, so a
# name typed as my\ no or 'my no completes. Nothing is evaluated.
_varnholt_cli_dequote() {
    local word=$1 out= quote= c i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote= || out+=$c
        elif [[ $c == '\' ]]; then
            ((i++))
            out+=${word:i:1}
        elif [[ $quote == '"' ]]; then
            [[ $c == '"' ]] && quote= || out+=$c
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        else
            out+=$c
        fi
    done
    printf '%s' "$out"
}

# Names one per line, never split on blanks: readline quotes each for the
# command line (-o filenames). $1: -f for files, -d for folders.
_varnholt_cli_names() {
    local IFS=$'\n'
    COMPREPLY=($(compgen "$1" -- "$(_varnholt_cli_dequote "$cur")"))
    compopt -o filenames 2>/dev/null
}

_varnholt_cli() {
    local cur prev command i lead=
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --codepage=VALUE: bash splits the word at '=' (COMP_WORDBREAKS); where
    # it does not, the reply keeps the option in front of the value.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        lead=$prev=
        cur=${cur#*=}
    fi
    case $prev in
        --password-file) _varnholt_cli_names -f; return ;;
        --output-dir) _varnholt_cli_names -d; return ;;
        --codepage)
            COMPREPLY=($(compgen -P "$lead" -W "windows-874 windows-1250 windows-1251 windows-1252
                windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258" \
                -- "$cur"))
            return ;;
        --shift | --suffix) return ;;
    esac
    command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            encrypt | decrypt | recover) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    if [[ $cur == -* ]]; then
        case $command in
            recover) COMPREPLY=($(compgen -W "--json --recursive --help" -- "$cur")) ;;
            "") COMPREPLY=($(compgen -W "--help --version" -- "$cur")) ;;
            encrypt) COMPREPLY=($(compgen -W "--level1 --level2 --password-file --password-stdin
                --shift --codepage --output-dir --suffix --force --quiet --help" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "--level1 --level2 --password-file --password-stdin --shift
                --codepage --output-dir --suffix --force --quiet --auto --same-settings --recursive
                --help" -- "$cur")) ;;
        esac
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "encrypt decrypt recover" -- "$cur"))
        return
    fi
    _varnholt_cli_names -f
}
complete -F _varnholt_cli varnholt-cli
