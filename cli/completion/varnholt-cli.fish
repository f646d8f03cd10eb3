# fish completion for varnholt-cli
set -l commands encrypt decrypt recover
set -l cipher "__fish_seen_subcommand_from encrypt decrypt"

complete -c varnholt-cli -f -n "not __fish_seen_subcommand_from $commands" -a encrypt -d "make an enciphered copy"
complete -c varnholt-cli -f -n "not __fish_seen_subcommand_from $commands" -a decrypt -d "turn an enciphered copy back"
complete -c varnholt-cli -f -n "not __fish_seen_subcommand_from $commands" -a recover -d "guess lost settings"
complete -c varnholt-cli -s h -l help -d "show the help"
complete -c varnholt-cli -s V -l version -n "not __fish_seen_subcommand_from $commands" -d "show the version"

complete -c varnholt-cli -n $cipher -s 1 -l level1 -d "swap the two bytes of every pair"
complete -c varnholt-cli -n $cipher -s 2 -l level2 -d "shift every byte by the password's sum"
complete -c varnholt-cli -n $cipher -l password-file -r -F -d "read the password from FILE"
complete -c varnholt-cli -n $cipher -l password-stdin -d "read the password from standard input"
complete -c varnholt-cli -n $cipher -l shift -x -d "use the shift N (0..254)"
complete -c varnholt-cli -n $cipher -l codepage -x -a "windows-874 windows-1250 windows-1251 windows-1252 windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258" -d "the password's code page"
complete -c varnholt-cli -n $cipher -l output-dir -x -a "(__fish_complete_directories)" -d "write each SOURCE into DIR"
complete -c varnholt-cli -n $cipher -l suffix -x -d "append or remove EXT in --output-dir"
complete -c varnholt-cli -n $cipher -s f -l force -d "replace an existing destination, or write to a terminal"
complete -c varnholt-cli -n $cipher -s q -l quiet -d "show no progress"
complete -c varnholt-cli -n "__fish_seen_subcommand_from recover" -l json -d "one JSON object per file and line"
complete -c varnholt-cli -n "__fish_seen_subcommand_from recover decrypt" -s r -l recursive -d "every file under each FOLDER"
complete -c varnholt-cli -n "__fish_seen_subcommand_from decrypt" -l auto -d "use the settings recover finds"
complete -c varnholt-cli -n "__fish_seen_subcommand_from decrypt" -l same-settings -d "with --auto: one setting for every SOURCE"
