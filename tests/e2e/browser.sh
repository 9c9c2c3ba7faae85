#!/usr/bin/env bash
# End to end in a browser: a durak-server with bots and its WebSocket listener, the web build served
# on loopback, and Debian's headless Chromium opening the page with the pilot's parameters at a
# phone's size (844×390). The pilot plays a whole game against the bots; the summary line is read
# from the page's console, and the table's screenshot must not be blank.
#   browser.sh DURAK_SERVER WEB_DIR [SCREENSHOT.png]
set -euo pipefail
server_bin=$1
web_dir=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../support/server.sh"
shot=${3:-$work/table.png}

# Without the page there is nothing to open; scripts/test always builds it first.
[ -f "$web_dir/index.html" ] || { echo "no page in $web_dir: run scripts/web --build-only"; exit 77; }
start_server "$server_bin" --bots on --bot-wait 1 --websocket 127.0.0.1:0
echo "server: $line"
websocket=${line#*websocket=}; websocket=${websocket%% *}

# The page's files on a free loopback port, named in the helper's first line.
exec 4< <(exec python3 -u -c '
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
handler = functools.partial(Quiet, directory=sys.argv[1])
httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(httpd.server_address[1], flush=True)
httpd.serve_forever()' "$web_dir")
page_pid=$!
trap 'kill $page_pid 2>/dev/null; cleanup' EXIT
read -r -t 10 -u 4 page_port || { echo "the page's server did not start"; exit 1; }

url="http://127.0.0.1:$page_port/?autoplay=1&games=1&name=webpilot$RANDOM&quick=1&server=ws://$websocket"
echo "page: $url"
out="$work/browser.out"
if ! node --experimental-websocket "$here/browser_driver.mjs" "$url" "$shot" 844x390 600 | tee "$out"; then
    echo "the browser run failed; the server said:"; tail -n 20 "$work/server.log"; exit 1
fi
summary=$(grep '^summary: autoplay:' "$out" | sed 's/^summary: //')
echo "browser: $summary"
[[ "$summary" == *"games=1"* ]] || { echo "expected games=1 in: $summary"; exit 1; }
grep -q '^page: durak: first frame after' "$out" || { echo "the page never drew a frame"; exit 1; }
grep '^page: durak: first frame after' "$out"

# Not blank: the picture has many colours, not one.
colours=$(python3 - "$shot" <<'PY'
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, width, height = 8, b'', 0, 0
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT':
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
# Sample the filtered rows' bytes: blank pictures compress to a handful of distinct values.
print(len(set(raw[::7])))
PY
)
echo "browser: the table's screenshot has $colours distinct sampled values"
[ "$colours" -gt 40 ] || { echo "the table's screenshot is blank"; exit 1; }
