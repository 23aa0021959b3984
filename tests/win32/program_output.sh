# Sourced by the scripts that read what a Windows program wrote to its standard error.
# programs_own_lines FILE: the file's lines without their carriage returns and without the error lines
# Wine itself writes there ("0123:err:channel:function ..."), which the lane keeps so that a program
# Wine could not start says why.
programs_own_lines() {
    tr -d '\r' <"$1" | { grep -av -E '^[0-9a-f]{4,}:err:' || true; }
}
