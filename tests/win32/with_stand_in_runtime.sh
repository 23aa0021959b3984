#!/usr/bin/env bash
# with_stand_in_runtime.sh STAND_IN COMMAND ARGS...: installs the stand-in WebView2 runtime in the Wine
# prefix as the installer leaves a runtime installed per machine, then runs the command.
set -euo pipefail
trap 'echo "stand-in runtime: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
source "$(dirname "$0")/install_runtime.sh"
install_runtime "$1"
shift
"$@"
