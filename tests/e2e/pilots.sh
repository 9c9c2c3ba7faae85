#!/usr/bin/env bash
# End to end: a real durak-server on loopback and headless `durak --autoplay` pilots playing through
# every scene, as fingers would. Usage: pilots.sh DURAK_SERVER DURAK SCENARIO
#   two-pilots   two fresh pilots register, meet at a 2-seat table through the create and join
#                paths, play three games in a row; a second run finds their stored nicknames
#   bots         one pilot creates a 4-seat table and plays a game against the server's bots
#   lobby-tour   on a server that starts accounts with 30 000 coins, a pilot tours the menu: it buys
#                and chooses "ay" (the database shows it owned and chosen) and adds a second pilot
#                as a friend, who then appears in its list
#   rejoin       a pilot seated by the quick game button at a table with bots ends its process
#                without a word 10 s into the game;
#                started again with the same data within the server's grace time, it is seated
#                back at its table and finishes the game
set -euo pipefail
server_bin=$1
durak_bin=$2
scenario=$3

work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Two pilots play each other; bots only step in, after a long wait, when one pilot has finished its
# games and left while the other still counts one more (a game whose end it saw only as a reload).
bots=on
bot_wait=20
[ "$scenario" = bots ] || [ "$scenario" = rejoin ] && bot_wait=1
extra=()
[ "$scenario" = lobby-tour ] && extra=(--starting-coins 30000)
if [ "$scenario" = rejoin ]; then
    # A vanished peer is noticed after the link time-out; short here, so the pilot comes back soon.
    echo '{"transport": {"timeout_minimum_ms": 1000, "timeout_maximum_ms": 2000}}' > "$work/server.json"
    extra=(--config "$work/server.json")
fi

# The server picks free ports and names them in its first line.
exec 3< <(exec "$server_bin" --game 127.0.0.1:0 --entry 127.0.0.1:0 --db "$work/accounts.sqlite3" \
    --bots "$bots" --bot-wait "$bot_wait" "${extra[@]}" 2> "$work/server.log")
server_pid=$!
if ! read -r -t 20 -u 3 line || [[ "$line" != listening* ]]; then
    echo "the server did not start:"; cat "$work/server.log"; exit 1
fi
cat <&3 > /dev/null &
entry=${line#*entry=}; entry=${entry%% *}
game=${line#*game=}
echo "server: $line"

pilot() {  # name, then durak options; prints the summary line, fails on a bad exit
    local name=$1; shift
    local out="$work/$name.out"
    if ! "$durak_bin" --headless --autoplay --time-scale 4 --entry "$entry" --game "$game" \
        --data "$work/$name" --name "$name" "$@" > "$out" 2> "$work/$name.log"; then
        echo "pilot $name failed:"; tail -n 30 "$work/$name.log"; cat "$out"; return 1
    fi
    grep '^autoplay:' "$out"
}

expect() {  # line, pattern
    if [[ "$1" != *"$2"* ]]; then echo "expected '$2' in: $1"; exit 1; fi
}

case "$scenario" in
two-pilots)
    pilot anna --create 2 --games 3 > "$work/anna.summary" &
    anna=$!
    pilot boris --join-any --games 3 > "$work/boris.summary" &
    boris=$!
    wait $anna; wait $boris
    for who in anna boris; do
        summary=$(cat "$work/$who.summary"); echo "$who: $summary"
        expect "$summary" "games=3"
        expect "$summary" "registered=yes"
    done
    again=$(pilot anna --games 0); echo "anna again: $again"
    expect "$again" "registered=no"
    again=$(pilot boris --games 0); echo "boris again: $again"
    expect "$again" "registered=no"
    ;;
bots)
    summary=$(pilot vera --create 4 --games 1); echo "vera: $summary"
    expect "$summary" "games=1"
    ;;
lobby-tour)
    first=$(pilot bob --lobby-tour); echo "bob: $first"
    summary=$(pilot anna --lobby-tour --friend bob); echo "anna: $summary"
    expect "$summary" "bought=ay chosen=ay friends=1 preset=4"
    # What the server stored: anna owns "ay" and uses it, and bob is on her list.
    stored=$(python3 - "$work/accounts.sqlite3" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
(account, koloda), = db.execute("SELECT id, koloda FROM accounts WHERE name_key = 'anna'")
owned = [row[0] for row in db.execute("SELECT item FROM owned_items WHERE account_id = ? AND kind = 'koloda'", (account,))]
friends = [row[0] for row in db.execute(
    "SELECT a.name_key FROM friends f JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = ?", (account,))]
print("koloda=%s owned=%s friends=%s" % (koloda, ",".join(sorted(owned)), ",".join(sorted(friends))))
PY
)
    echo "stored: $stored"
    expect "$stored" "koloda=ay owned=ay,def friends="
    expect "$stored" "bob"
    ;;
rejoin)
    status=0
    "$durak_bin" --headless --autoplay --time-scale 4 --entry "$entry" --game "$game" --data "$work/gleb" \
        --name gleb --quick --games 1 --drop-after 10 > "$work/gleb.first" 2> "$work/gleb.first.log" || status=$?
    echo "gleb, first run: $(grep '^autoplay:' "$work/gleb.first" || true) (exit $status)"
    if [ "$status" != 3 ]; then tail -n 30 "$work/gleb.first.log"; exit 1; fi
    for _ in $(seq 100); do
        grep -q "gleb at seat 0 lost the connection" "$work/server.log" && break
        sleep 0.2
    done
    grep -q "gleb at seat 0 lost the connection" "$work/server.log" || { echo "the server kept the link"; exit 1; }
    summary=$(pilot gleb --games 1); echo "gleb, second run: $summary"
    expect "$summary" "games=1"
    expect "$summary" "rejoined=1"
    grep -q "is back at seat 0" "$work/server.log" || { echo "no rejoin in the server's log"; exit 1; }
    ;;
*)
    echo "unknown scenario $scenario"; exit 2 ;;
esac
