#!/usr/bin/env bash
# Takes the README's screenshot: the real window under Xvfb during a search of two pyftpdlib
# servers on port 21 (127.0.0.1 and 127.0.0.2), driven by keyboard through xdotool.
#   scripts/screenshot.sh [OUTPUT.png]   (as root: the servers listen on port 21)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
scripts/deps.sh build gui test shot
command -v xdotool >/dev/null || { apt-get install -y -qq xdotool >/dev/null; }
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.configure.log 2>&1
cmake --build build --target zozevor

work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# Two trees worth a few seconds of searching.
/usr/bin/python3 - "$work" <<'PY'
import os, sys
root = sys.argv[1]
names = ["report", "holiday", "backup", "release-notes", "setup", "track", "readme", "data"]
exts = ["zip", "mp3", "txt", "exe", "tar", "c", "iso", "doc"]
for server in ("a", "b"):
    for d in range(60):
        for s in range(8):
            path = os.path.join(root, server, "pub", "area%02d" % d, "set%d" % s)
            os.makedirs(path, exist_ok=True)
            for i in range(8):
                name = "%s-%d.%s" % (names[(d + i) % 8], s * 8 + i, exts[(s + i) % 8])
                with open(os.path.join(path, name), "wb") as f:
                    f.truncate((d * 7919 + s * 104729 + i * 1299709) % (1 << 24))
PY
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p 21 -d "$work/a" > /dev/null 2>&1 & pids+=($!)
/usr/bin/python3 -m pyftpdlib -i 127.0.0.2 -p 21 -u guest -P secret -d "$work/b" > /dev/null 2>&1 & pids+=($!)
printf '127.0.0.1/pub\nguest:secret@127.0.0.2\n' > "$work/servers.fsl"

export DISPLAY=:97
Xvfb :97 -screen 0 1100x860x24 > /dev/null 2>&1 & pids+=($!)
sleep 1
QT_QPA_PLATFORM=xcb build/src/app/zozevor & pids+=($!)
sleep 2
# Focus starts in the pattern edit; tab order: pattern, Search, servers, option, open list.
xdotool key --delay 80 ctrl+a && xdotool type --delay 40 '*.zip'
xdotool key --delay 120 Tab Tab Tab Tab space
sleep 1
xdotool type --delay 20 "$work/servers.fsl" && xdotool key Return
sleep 1
xdotool key --delay 120 shift+Tab shift+Tab shift+Tab space
sleep 1.5
mkdir -p "$(dirname "$out")"
import -window root "$out"
convert "$out" -trim +repage "$out" # only the window, not the empty screen around it
echo "saved $out"
