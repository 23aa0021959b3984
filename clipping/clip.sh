#!/bin/bash
# Starts the clipping engine with a Python that can load OpenCV and numpy.
# The kit's own Python comes first and runs isolated; then the usual system Pythons.
here="$(CDPATH= cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
own="${QUILLORY_KIT:-$here/kit}/python/bin/python3"

if [ -x "$own" ] && "$own" -I -c 'import cv2, numpy' >/dev/null 2>&1; then
  exec "$own" -I "$here/engine.py" "$@"
fi

for py in /Library/Frameworks/Python.framework/Versions/*/bin/python3 \
  /opt/homebrew/bin/python3 /usr/local/bin/python3 /usr/bin/python3; do
  if [ -x "$py" ] && "$py" -I -c 'import cv2, numpy' >/dev/null 2>&1; then
    exec "$py" "$here/engine.py" "$@"
  fi
done

# No Python with OpenCV: any Python will do, so the engine can say what is missing.
for py in /Library/Frameworks/Python.framework/Versions/*/bin/python3 \
  /opt/homebrew/bin/python3 /usr/local/bin/python3; do
  if [ -x "$py" ]; then
    exec "$py" "$here/engine.py" "$@"
  fi
done

echo '{"t":"error","message":"needs Python 3 with OpenCV on this computer"}'
exit 1
