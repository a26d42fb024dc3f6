# Sourced: HelpOptions <program> prints the options its --help lists, one a line, sorted: every
# name in the first column of an option line ("-h,--help TEXT" gives -h and --help).
HelpOptions() {
  "$1" --help | sed -n 's/^ \+\(-[^ ]*\).*/\1/p' | grep -o -- '--\?[a-zA-Z][a-zA-Z0-9-]*' |
    sort -u
}
