#!/usr/bin/env bash
# Builds a small demonstration tool pack from the programs on this machine and splits it into the
# twelve pieces the program downloads: OUT/download/tools/clipping-2-00 ... clipping-2-11. Prints the
# pack's size and SHA-256, which a build must be given to accept it, and keeps them in OUT/tool-pack.env.
#
#   bash scripts/tool-pack.sh build/tool-pack
#   cmake --preset default -DQUILLORY_FRONTEND_ORIGIN=http://127.0.0.1:8080 \
#       -DQUILLORY_TOOL_PACK_SIZE=... -DQUILLORY_TOOL_PACK_SHA256=...
#   python3 -m http.server 8080 --bind 127.0.0.1 --directory build/tool-pack
set -euo pipefail
out="${1:?usage: tool-pack.sh OUT_FOLDER}"
here="$(cd "$(dirname "$0")/.." && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
kit="$work/kit"
mkdir -p "$kit/bin" "$kit/python/bin" "$kit/speech"
cp /usr/bin/ffmpeg /usr/bin/ffprobe "$kit/bin/"
# The system's Python, which has OpenCV and numpy from Debian's packages.
printf '#!/bin/sh\nexec /usr/bin/python3 "$@"\n' > "$kit/python/bin/python3"
# whisper.cpp is not packaged here; the stand-in answers the engine as whisper-cli does.
cp "$here/tests/support/standin/whisper-cli" "$kit/speech/whisper-cli"
chmod 755 "$kit/python/bin/python3" "$kit/speech/whisper-cli"

# Fixed names, times and owners, so the same programs always give the same pack and digest.
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - -C "$kit" . | gzip -n -9 > "$work/pack.tgz"

pieces="$out/download/tools"
rm -rf "$pieces"
mkdir -p "$pieces"
split -n 12 -d -a 2 "$work/pack.tgz" "$pieces/clipping-2-"

size="$(stat -c %s "$work/pack.tgz")"
digest="$(sha256sum "$work/pack.tgz" | cut -d ' ' -f 1)"
printf 'QUILLORY_TOOL_PACK_SIZE=%s\nQUILLORY_TOOL_PACK_SHA256=%s\n' "$size" "$digest" | tee "$out/tool-pack.env"
