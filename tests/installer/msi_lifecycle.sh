#!/usr/bin/env bash
# msi_lifecycle.sh MSI OLDER_MSI REBUILT_MSI PROGRAM OLDER_PROGRAM FACTS IDENTIFIER MISSING_RUNTIME STAND_IN:
# the installer's life under Wine, in the fresh prefix on the virtual screen that on_screen.sh gives it.
# Installs an older build and then this one silently, as a user without administrator rights would,
# checks what is installed (one copy, its files, the Start-menu shortcut, the entry under installed
# apps), starts the installed program without the WebView2 runtime and then, from its shortcut, with
# the stand-in runtime STAND_IN, tries the faults a user meets (the same version again, an install over
# a running copy, an older version over a newer one, an uninstall after the folder was deleted by hand),
# and uninstalls, after which nothing of Quillory may remain but the data its window made for the user.
# Every step that fails says which it was.
set -eEuo pipefail
trap 'echo "installer: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR
source "$(dirname "$0")/../win32/window_keys.sh"
source "$(dirname "$0")/../win32/install_runtime.sh"
source "$(dirname "$0")/../win32/program_output.sh"
msi=$1
older_msi=$2
rebuilt_msi=$3
program=$4
older_program=$5
facts_program=$6
identifier=$7
missing_runtime=$8
stand_in=$9
version=$("${MSIINFO:-msiinfo}" export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }')
upgrade_code=$("${MSIINFO:-msiinfo}" export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "UpgradeCode" { print $2 }')

# Wine would also copy the shortcut into this machine's own menus; the prefix is all the test may change.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
work=$(mktemp -d)
running=
cleanup() {
    [ -n "$running" ] && kill "$running" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "installer: $*" >&2
    exit 1
}

windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
# The Unix path of a Windows one, or a failure that says why.
unix_path() { winepath -u "$1" 2>"$work/winepath.log" || fail "winepath found no Unix path for $1: $(cat "$work/winepath.log")"; }
facts() { wine "$facts_program" "$@" | tr -d '\r'; }
fact() { sed -n "s/^$1=//p" <<<"$2"; }

# Runs msiexec without any window and with a full log; its exit code is left in $status.
runs=0
msiexec() {
    log=$work/msiexec-$((++runs)).log
    status=0
    wine msiexec "$@" /qn /l*v "$(windows_path "$log")" || status=$?
}
# Wine hands on only the low byte of an exit code: 1603, the installer's failure, arrives as 67.
expect_status() {
    [ "$status" -eq $(($1 % 256)) ] || fail "$2: msiexec ended with $status, not $1 (log: $(tail -n 5 "$log" | tr -d '\r'))"
}

folders=$(facts folders)
install_dir=$(fact local_app_data "$folders")\\Programs\\Quillory
shortcut=$(fact start_menu_programs "$folders")\\Quillory.lnk
install_dir_unix=$(unix_path "$install_dir")
shortcut_unix=$(unix_path "$shortcut")
# The web view's profile, which the program keeps per user under its identifier.
user_data_unix=$(unix_path "$(fact local_app_data "$folders")\\$identifier")
drive_c=$(unix_path 'C:\')
product_codes=()

# expect_one_copy VERSION PROGRAM WHEN: exactly one product of the upgrade code is installed, of that
# version, with that build's program and nothing else in its folder, and a shortcut that starts it.
expect_one_copy() {
    local products
    products=$(facts products "$upgrade_code")
    [ "$(grep -c '^product=' <<<"$products")" -eq 1 ] || fail "$3: not exactly one copy installed: $products"
    product=$(fact product "$products")
    product_codes+=("$product")
    [ "$(fact version "$products")" = "$1" ] || fail "$3: installed version is not $1: $products"
    [ "$(ls -A "$install_dir_unix")" = quillory.exe ] || fail "$3: the folder holds $(ls -A "$install_dir_unix")"
    cmp -s "$install_dir_unix/quillory.exe" "$2" || fail "$3: the installed program is not the expected build's"
    local link
    link=$(facts shortcut "$shortcut") || fail "$3: no Start-menu shortcut"
    [ "$(fact target "$link")" = "$install_dir\\quillory.exe" ] || fail "$3: the shortcut starts $link"
}

packed_guid() {
    local hex=${1//[\{\}-]/} packed i
    packed=$(rev <<<"${hex:0:8}")$(rev <<<"${hex:8:4}")$(rev <<<"${hex:12:4}")
    for ((i = 16; i < 32; i += 2)); do packed+=${hex:i+1:1}${hex:i:1}; done
    printf '%s' "$packed"
}

# Every file and folder of the prefix's drive, to tell what an install added and an uninstall left.
snapshot() { (cd "$drive_c" && find . | sort); }
relative() { realpath -m --relative-to="$drive_c" "$1"; }
# The folders Windows Installer itself keeps for every product, empty once none is installed.
installer_folders=(-e '\./windows/Installer' -e '\./users/[^/]+/AppData/Roaming/Microsoft/Installer')

# Lines of a listing that are neither the folder $1 nor inside it.
outside() { awk -v folder="$1" '$0 != folder && index($0, folder "/") != 1'; }

# expect_nothing_left WHEN: no product, file, folder, shortcut or registry entry of Quillory remains.
# What the program made for the user while it ran, its web view's profile, is the user's and stays, as
# with any Windows Installer package; the program has run with its window by then.
expect_nothing_left() {
    local products left
    products=$(facts products "$upgrade_code")
    [ -z "$products" ] || fail "$1: still installed: $products"
    [ ! -e "$install_dir_unix" ] || fail "$1: the program's folder remains"
    [ ! -e "$shortcut_unix" ] || fail "$1: the shortcut remains"
    [ -d "$user_data_unix" ] || fail "$1: the user's data went with the program"
    left=$(comm -13 <(printf '%s\n' "$before_install") <(snapshot) | outside "./$(relative "$user_data_unix")" |
        grep -vxE "${installer_folders[@]}" || true)
    [ -z "$left" ] || fail "$1: the drive keeps what the install added: $left"
    left=$(find "$drive_c" -path "$user_data_unix" -prune -o \( -iname '*quillory*' -o -iname '*.msi' \) -print 2>/dev/null)
    for code in "${product_codes[@]}"; do
        left+=$(find "$drive_c" -iname "*$code*" 2>/dev/null)
    done
    [ -z "$left" ] || fail "$1: left behind: $left"
    rm -f "$work/registry.reg"
    wine regedit /E "$(windows_path "$work/registry.reg")" >"$work/regedit.log" 2>&1 || true
    [ -s "$work/registry.reg" ] || fail "$1: the registry could not be read: $(cat "$work/regedit.log")"
    local names=(-e quillory -e "$(packed_guid "$upgrade_code")")
    for code in "${product_codes[@]}"; do
        names+=(-e "${code//[\{\}]/}" -e "$(packed_guid "$code")")
    done
    left=$(iconv -f UTF-16LE -t UTF-8 "$work/registry.reg" | grep -i -F "${names[@]}" || true)
    [ -z "$left" ] || fail "$1: left in the registry: $left"
}

before_install=$(snapshot)

# The older build, then this one: the later replaces the earlier in place.
msiexec /i "$(windows_path "$older_msi")"
expect_status 0 "installing the older build"
expect_one_copy 0.6.0 "$older_program" "the older build"
msiexec /i "$(windows_path "$msi")"
expect_status 0 "upgrading"
expect_one_copy "$version" "$program" "after the upgrade"
first_product=$product

# Only the program's folder and the shortcut, beside what Windows Installer keeps of every product: its
# copy of the package and the product's icon for installed apps.
programs=$(relative "$install_dir_unix/..")
allowed=("./$programs" "./$programs/Quillory" "./$programs/Quillory/quillory.exe" "./$(relative "$shortcut_unix")")
added=$(comm -13 <(printf '%s\n' "$before_install") <(snapshot) | grep -vxF "${allowed[@]/#/-e}" |
    grep -vxE "${installer_folders[@]}" -e '\./windows/Installer/[0-9a-f]+\.msi' \
        -e "\./users/[^/]+/AppData/Roaming/Microsoft/Installer/\{${product:1:36}\}(/quillory\.ico)?" || true)
[ -z "$added" ] || fail "the install wrote more than its folder and its shortcut: $added"

# The entry under installed apps, with its icon, version and uninstall.
products=$(facts products "$upgrade_code")
for expected in "name=Quillory" "version=$version" "publisher=Quillory developers" \
    "uninstall_DisplayName=Quillory" "uninstall_DisplayVersion=$version" \
    "uninstall_Publisher=Quillory developers" "uninstall_UninstallString=MsiExec.exe /X$product" \
    "uninstall_InstallLocation=$install_dir\\"; do
    grep -qxF "$expected" <<<"$products" || fail "installed apps lack $expected: $products"
done
icon=$(fact icon "$products")
[ -n "$icon" ] || fail "installed apps show no icon"
cmp -s "$(unix_path "$icon")" "$(dirname "$program")/quillory.ico" || fail "installed apps show $icon"
# Wine does not give a shortcut the properties of the MsiShortcutProperty table, so the package's own
# table is what tells that the shortcut carries the program's identifier.
"${MSIINFO:-msiinfo}" export "$msi" MsiShortcutProperty | tr -d '\r' |
    grep -qxF "$(printf 'StartMenuShortcutAppId\tStartMenuShortcut\t{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5\t%s' "$identifier")" ||
    fail "the shortcut carries no application user model ID"
echo "installer: the older build and then $version installed; one copy, its shortcut and its entry"

# The installed program starts; without the WebView2 runtime it says so and ends with 101.
bash "$missing_runtime" "$install_dir\\quillory.exe"

# The same package again stops with the installer's message and changes nothing; another build of the
# same version replaces this one. Wine neither shows nor logs the message of a silent install, so the
# package is asked for its messages.
launch_conditions=$("${MSIINFO:-msiinfo}" export "$msi" LaunchCondition | tr -d '\r')
expect_message() {
    grep -qxF "$(printf '%s\t%s' "$1" "$2")" <<<"$launch_conditions" || fail "the package has no message: $2"
}
msiexec /i "$(windows_path "$msi")"
expect_status 1603 "installing the same package again"
expect_message "NOT Installed OR REINSTALL OR REMOVE" \
    "[ProductName] [ProductVersion] is already installed. To repair or remove it, use Installed apps."
expect_one_copy "$version" "$program" "after the same package again"
[ "$product" = "$first_product" ] || fail "the same package again installed another product"
msiexec /i "$(windows_path "$rebuilt_msi")"
expect_status 0 "installing another build of the same version"
expect_one_copy "$version" "$program" "after another build of the same version"
[ "$product" != "$first_product" ] || fail "the other build of the same version did not replace the first"
echo "installer: the same package again was refused; another build of $version replaced it"

# Over a running copy: the new files go in, the running program goes on and ends as it would. Wine's
# shell keeps no application user model ID, but it says which one the program set at start-up.
WINEDEBUG=-all,fixme+shcore wine "$install_dir\\quillory.exe" 2>"$work/running.stderr" &
running=$!
# The box shows that the program runs from its installed file; the install must not come before it.
wait_for_window Error "$running" || fail "the running copy showed no Error box"
msiexec /i "$(windows_path "$msi")"
expect_status 0 "installing over a running copy"
expect_one_copy "$version" "$program" "after installing over a running copy"
kill -0 "$running" 2>/dev/null || fail "installing ended the running copy"
press_until_ended Error Return "$running" ||
    fail "the copy that was running did not end within a minute of the key presses"
ended=0
wait "$running" || ended=$?
running=
[ "$ended" -eq 101 ] || fail "the copy that was running ended with $ended, not 101"
grep -qF "SetCurrentProcessExplicitAppUserModelID L\"$identifier\"" "$work/running.stderr" ||
    fail "the program did not set its application user model ID: $(cat "$work/running.stderr")"
echo "installer: installed over a running copy, which then ended as it would"

# With a WebView2 runtime in place, the program as its shortcut starts it opens its window, which the
# user closes with Alt+F4, and ends with 0. The runtime is not Quillory's: what its install added is not
# counted as left behind.
before_runtime=$(snapshot)
install_runtime "$stand_in"
before_install=$(sort <(printf '%s\n' "$before_install") <(comm -13 <(printf '%s\n' "$before_runtime") <(snapshot)))
link=$(facts shortcut "$shortcut")
working_folder=$(unix_path "$(fact working_folder "$link")")
(cd "$working_folder" && exec wine "$(fact target "$link")") </dev/null >/dev/null 2>"$work/window.stderr" &
running=$!
wait_for_window Quillory "$running" || fail "the installed program showed no window titled Quillory"
press_until_ended Quillory alt+F4 "$running" ||
    fail "the installed program did not end within a minute of the key presses"
ended=0
wait "$running" || ended=$?
running=
[ "$ended" -eq 0 ] || fail "the installed program ended with $ended, not 0: $(cat "$work/window.stderr")"
[ -z "$(programs_own_lines "$work/window.stderr")" ] || fail "the installed program wrote to standard error: $(cat "$work/window.stderr")"
[ -d "$user_data_unix" ] || fail "the window made no data folder for the user"
echo "installer: started from its shortcut, the window opened, closed with Alt+F4, exit code 0"

# An older version over a newer one stops with the installer's message and changes nothing.
msiexec /i "$(windows_path "$older_msi")"
expect_status 1603 "installing an older version over a newer one"
expect_message "NOT NEWER_VERSION" \
    "A newer version of [ProductName] is already installed. Uninstall it first to install this one."
expect_one_copy "$version" "$program" "after trying an older version"
echo "installer: an older version over a newer one was refused"

msiexec /x "$product"
expect_status 0 "uninstalling"
expect_nothing_left "after uninstalling"
echo "installer: uninstalled; nothing of Quillory remains but the user's data"

# The folder deleted by hand first: the uninstall still ends and cleans up the rest.
msiexec /i "$(windows_path "$msi")"
expect_status 0 "installing again"
expect_one_copy "$version" "$program" "installed again"
rm -rf "$install_dir_unix"
msiexec /x "$product"
expect_status 0 "uninstalling after the folder was deleted by hand"
expect_nothing_left "after uninstalling without the folder"
echo "installer: uninstalled after the folder was deleted by hand; nothing remains but the user's data"
