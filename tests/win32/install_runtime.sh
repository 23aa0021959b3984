# Sourced. install_runtime FILE: puts FILE where an installed WebView2 runtime's library is, in the
# Wine prefix WINEPREFIX, installed per machine as the installer leaves it: the documented version value
# and the loader's folder value, both in the 32-bit view.
install_runtime() {
    local version=131.0.2903.70
    local client='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
    local library="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application/$version/EBWebView/x64"
    local registry="$WINEPREFIX/runtime.reg"
    sed 's/$/\r/' >"$registry" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\$client]
"pv"="$version"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\$client]
"EBWebView"="C:\\\\Program Files (x86)\\\\Microsoft\\\\EdgeWebView\\\\Application\\\\$version"
REG
    wine regedit /S "$registry"
    mkdir -p "$library"
    cp "$1" "$library/EmbeddedBrowserWebView.dll"
}
