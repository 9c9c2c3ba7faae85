#!/usr/bin/env bash
# End to end in a browser: a durak-server with its WebSocket listener, the web build served on
# loopback, and Debian's headless Chromium opening the page with the pilot's parameters at a phone's
# size (844×390); the summary line is read from the page's console.
#   browser.sh DURAK_SERVER WEB_DIR bots [SCREENSHOT.png]
#       a whole game against the server's bots; the table's screenshot must not be blank; a second
#       visit with the same browser storage (a reload) finds the stored nickname; a third is
#       touched as a finger would, into a quick game
#   browser.sh DURAK_SERVER WEB_DIR with-desktop DURAK
#       a browser player and a desktop player (over UDP) meet at one 2-seat table and finish a game
#   browser.sh DURAK_SERVER WEB_DIR watch DURAK
#       a desktop player plays against the bots while the page (?watch=1) watches that table
set -euo pipefail
server_bin=$1
web_dir=$2
scenario=${3:-bots}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../support/server.sh"

# Without the page there is nothing to open; scripts/test always builds it first.
[ -f "$web_dir/index.html" ] || { echo "no page in $web_dir: run scripts/web --build-only"; exit 77; }
if [ "$scenario" = watch ]; then
    durak_bin=$4
    start_server "$server_bin" --bots on --bot-wait 1 --websocket 127.0.0.1:0
elif [ "$scenario" = with-desktop ]; then
    durak_bin=$4
    # Bots wait long: the two players fill the table themselves.
    start_server "$server_bin" --bots on --bot-wait 60 --websocket 127.0.0.1:0
else
    shot=${4:-$work/table.png}
    start_server "$server_bin" --bots on --bot-wait 1 --websocket 127.0.0.1:0
fi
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

driver_steps=()  # touches for browser_driver.mjs (its header), for the next visit
visit() {  # output file, screenshot ('-': none), profile folder, then the page's parameters
    local out=$1 picture=$2 profile=$3; shift 3
    local query
    query=$(IFS='&'; echo "$*")
    local url="http://127.0.0.1:$page_port/?$query&server=ws://$websocket"
    echo "page: $url"
    if ! node --experimental-websocket "$here/browser_driver.mjs" "$url" "$picture" 844x390 "${browser_timeout:-600}" "$profile" \
            "${driver_steps[@]}" > "$out"; then
        cat "$out"; echo "the browser run failed; the server said:"; tail -n 20 "$work/server.log"; exit 1
    fi
    grep -v '^page: ' "$out" || true
    # The page's own figures: its first frame and what its frames cost.
    grep -E '^page: durak: (first frame|[0-9]+ frames took)' "$out" || true
}

summary_of() { grep '^summary: autoplay:' "$1" | sed 's/^summary: //'; }

expect() {  # line, pattern
    if [[ "$1" != *"$2"* ]]; then echo "expected '$2' in: $1"; exit 1; fi
}

not_blank() {  # PNG file: a picture of many colours, not one
    local colours
    colours=$(python3 - "$1" <<'PY'
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'IDAT':
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
# Sample the filtered rows' bytes: a blank picture has a handful of distinct values.
print(len(set(zlib.decompress(idat)[::7])))
PY
)
    echo "browser: the screenshot has $colours distinct sampled values"
    [ "$colours" -gt 40 ] || { echo "the screenshot $1 is blank"; exit 1; }
}

# A desktop pilot over UDP creates a 2-seat table and plays GAMES there, in the background.
desktop_creates() {  # games
    "$durak_bin" --headless --autoplay --time-scale 1 --entry "$entry" --game "$game" \
        --data "$work/desk" --name desk$RANDOM --create 2 --games "$1" > "$work/desk.out" 2> "$work/desk.log" &
    desk=$!
}
# The page's pilot for one game with the parameter given, then the desktop pilot's end; sets
# `desktop` and `browser` to their summary lines.
beside_the_desktop() {  # the page's parameter
    browser_timeout=240 visit "$work/web.out" - "$work/profile" autoplay=1 games=1 "name=web$RANDOM" "$1"
    wait $desk || { echo "the desktop pilot failed:"; tail -n 30 "$work/desk.log"; exit 1; }
    desktop=$(grep '^autoplay:' "$work/desk.out"); echo "desktop: $desktop"
    browser=$(summary_of "$work/web.out"); echo "browser: $browser"
}

case "$scenario" in
bots)
    profile="$work/profile"
    visit "$work/first.out" "$shot" "$profile" autoplay=1 games=1 "name=web$RANDOM" quick=1
    summary=$(summary_of "$work/first.out"); echo "browser: $summary"
    expect "$summary" "games=1"
    expect "$summary" "registered=yes"
    grep -q '^page: durak: first frame after' "$work/first.out" || { echo "the page never drew a frame"; exit 1; }
    not_blank "$shot"
    # A reload: the same browser storage keeps the nickname, so nothing is registered again.
    visit "$work/again.out" - "$profile" autoplay=1 games=0
    again=$(summary_of "$work/again.out"); echo "browser again: $again"
    expect "$again" "registered=no"
    # A finger, not the pilot: a touch on "БЫСТРАЯ ИГРА" (at 844×390 the game's 16:9 picture is
    # 693 wide from x = 75) takes the player to a table.
    driver_steps=("touch=durak: scene 1@574,249" "until=durak: scene 2")
    browser_timeout=90 visit "$work/touch.out" - "$profile" games=0
    grep -q '^browser: touched' "$work/touch.out" || { echo "the page was never touched"; exit 1; }
    grep -q '^reached: durak: scene 2' "$work/touch.out" || { echo "a touch on the quick game did not lead to a table"; exit 1; }
    echo "browser: a touch on the quick game led to a table"
    ;;
with-desktop)
    desktop_creates 1
    # The browser joins the desktop player's table (a moment later, so that it is there).
    sleep 3
    beside_the_desktop join=1
    expect "$desktop" "games=1"
    expect "$browser" "games=1"
    # At a table of two, one's win is the other's loss (or both drew): they played each other.
    count() { local v=${1#*$2=}; echo "${v%% *}"; }
    wins=$(( $(count "$desktop" won) + $(count "$browser" won) ))
    losses=$(( $(count "$desktop" lost) + $(count "$browser" lost) ))
    draws=$(( $(count "$desktop" draw) + $(count "$browser" draw) ))
    if ! { [ $wins -eq 1 ] && [ $losses -eq 1 ]; } && [ $draws -ne 2 ]; then
        echo "the two did not play each other"; exit 1
    fi
    ;;
watch)
    # The player's games outlast the page's look: however late it finds the table, a game there
    # still runs to its results while it watches.
    desktop_creates 3
    beside_the_desktop watch=1
    expect "$desktop" "games=3"
    expect "$browser" "games=0 "
    expect "$browser" "watched=1"
    ;;
*)
    echo "unknown scenario $scenario"; exit 2 ;;
esac
