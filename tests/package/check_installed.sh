#!/usr/bin/env bash
# check_installed.sh SOURCE_DIR BUILD_DIR: builds the Debian package in a release build of its own,
# installs it with apt-get (so its dependencies resolve), checks what it put on the machine, and starts
# the installed program on a virtual screen: it must show its window, hand a second start over to it,
# and end with exit code 0 when the window is closed. Afterwards the package is removed again, unless
# it was installed before.
set -euo pipefail
source_dir=$(realpath "$1")
build_dir=$2
here=$(cd "$(dirname "$0")" && pwd)

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TESTS=OFF >/dev/null
rm -f "$build_dir"/quillory_*.deb
cmake --build "$build_dir" --target package -j "$(nproc)" >/dev/null
deb=$(realpath "$build_dir"/quillory_*.deb)
echo "package: $deb"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=(env DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -y -qq -o DPkg::Lock::Timeout=600)
# One check at a time on this machine: another one's removal would pull the program from under this one.
exec 9>"${TMPDIR:-/tmp}/quillory-package-check.lock"
flock 9
if [ "$(dpkg-query -W -f='${db:Status-Status}' quillory 2>/dev/null || true)" != installed ]; then
    trap '"${apt[@]}" purge quillory >/dev/null' EXIT
fi
# The same version may be installed from an earlier build; put this one in its place.
"${apt[@]}" install --reinstall "$deb" >/dev/null

for file in /usr/bin/quillory /usr/share/applications/quillory.desktop /usr/share/icons/hicolor/64x64/apps/quillory.png; do
    dpkg -S "$file" | grep -q '^quillory:' || { echo "package: $file is not from the package" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/quillory.desktop
# What the features run lies outside the program's libraries, so shlibdeps cannot find it.
depends=$(dpkg-query -W -f='${Depends}' quillory)
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 ffmpeg python3-opencv python3-numpy opencv-data yt-dlp xdg-utils curl; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || { echo "package: does not depend on $needed" >&2; exit 1; }
done
[ "$(identify -format '%m %wx%h' /usr/share/icons/hicolor/64x64/apps/quillory.png)" = "PNG 64x64" ]

bash "$source_dir/tests/e2e/headless.sh" bash "$here/start_installed.sh"
