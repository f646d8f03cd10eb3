# bash completion for varnholt-cli
_varnholt_cli() {
    local cur prev command i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
        --password-file) COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
        --output-dir) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
        --codepage)
            COMPREPLY=($(compgen -W "windows-874 windows-1250 windows-1251 windows-1252 windows-1253
                windows-1254 windows-1255 windows-1256 windows-1257 windows-1258" -- "$cur"))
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
                --codepage --output-dir --suffix --force --quiet --auto --recursive --help" -- "$cur")) ;;
        esac
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "encrypt decrypt recover" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _varnholt_cli varnholt-cli
