#!/usr/bin/env bash
# End to end: a real durak-server on loopback and headless `durak --autoplay` pilots playing through
# every scene, as fingers would. Usage: pilots.sh DURAK_SERVER DURAK SCENARIO
#   two-pilots   two fresh pilots register, meet at a 2-seat table through the create and join
#                paths, play three games in a row; a second run finds their stored nicknames
#   bots         one pilot creates a 4-seat table with a stake and plays a game against the
#                server's bots, then takes the results' offer (a video, the game's sum once more)
#                if the game has one: what the pilot took is what the server paid
#   lobby-tour   on a server that starts accounts with 30 000 coins, a pilot tours the menu: it buys
#                and chooses "ay" (the database shows it owned and chosen) and adds a second pilot
#                as a friend, who then appears in its list, and reads the leaderboards' rows
#   skill-invite two registered pilots become friends and one gets the deck "kv" (in the server's
#                database); it creates a table and invites the other, who accepts from the menu;
#                over two games it makes skill throws, and the server refuses no move
#   opponent-killed  two pilots meet; one is killed in mid-game; the other sees the game broken
#                off, goes back to the menu and plays its next game against the server's bots
#   rejoin       a pilot seated by the quick game button at a table with bots ends its process
#                without a word 10 s into the game;
#                started again with the same data within the server's grace time, it is seated
#                back at its table and finishes the game
#   restart      the same, but started again at once, while the server still holds its old link:
#                its device's proof takes the silent connection over, no double-session answer
#   takeover     a pilot seated by the quick game button at a table with bots stops acting after its
#                first move; on a server with 5-second moves its two time-outs in a row let the
#                server's bot take the seat; the pilot sees the notice, presses "Вернуться в игру"
#                and finishes the game with moves of its own
#   chat         a pilot plays a game against the server's bots saying a quick phrase, and sees it
#                come back as its own bubble; the server refused no phrase
#   watch        a pilot plays against the server's bots saying its phrases while a second pilot,
#                seated nowhere, finds that running table in the room browser, watches it to a
#                game's results and leaves; the spectator sent no table command
#   cut-link     a pilot seated by the quick game button at a table with bots plays through a relay
#                (bench/udp_relay) that drops every datagram for 10 s a few seconds into the game:
#                the pilot notices, connects again, is seated back and finishes its game
set -euo pipefail
server_bin=$1
durak_bin=$2
scenario=$3

. "$(dirname "$0")/../support/server.sh"

# Two pilots play each other; bots only step in, after a long wait, when one pilot has finished its
# games and left while the other still counts one more (a game whose end it saw only as a reload).
bots=on
bot_wait=20
[ "$scenario" = bots ] || [ "$scenario" = rejoin ] || [ "$scenario" = restart ] || [ "$scenario" = takeover ] ||
    [ "$scenario" = chat ] || [ "$scenario" = watch ] || [ "$scenario" = cut-link ] && bot_wait=1
extra=()
[ "$scenario" = lobby-tour ] && extra=(--starting-coins 30000)
# The invited pilot must find the seat free: no bot takes it while the invitation travels (a few
# seconds), but one still steps in for a pilot that counts one game more than the other.
[ "$scenario" = skill-invite ] && bot_wait=40
if [ "$scenario" = opponent-killed ]; then
    # The killed pilot does not come back: with no grace time its seat leaves as soon as the short
    # link time-out notices it, and the game is broken off (the rejoin scenario covers the return).
    bot_wait=3
    echo '{"rejoin_grace_seconds": 0, "transport": {"timeout_minimum_ms": 1000, "timeout_maximum_ms": 2000}}' \
        > "$work/server.json"
    extra=(--config "$work/server.json")
fi
if [ "$scenario" = restart ]; then
    # The link time-out stays long (the defaults: 30 to 60 s); the takeover must not wait for it.
    echo '{"takeover_silence_ms": 1000}' > "$work/server.json"
    extra=(--config "$work/server.json")
fi
if [ "$scenario" = rejoin ]; then
    # A vanished peer is noticed after the link time-out; short here, so the pilot comes back soon.
    echo '{"transport": {"timeout_minimum_ms": 1000, "timeout_maximum_ms": 2000}}' > "$work/server.json"
    extra=(--config "$work/server.json")
fi

if [ "$scenario" = takeover ]; then
    echo '{"move_seconds": 5, "fast_move_seconds": 5}' > "$work/server.json"
    extra=(--config "$work/server.json")
fi

start_server "$server_bin" --bots "$bots" --bot-wait "$bot_wait" "${extra[@]}"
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

drop_gleb() {  # gleb's first run: seated by the quick game, it ends without a word 10 s into the game
    local status=0
    "$durak_bin" --headless --autoplay --time-scale 4 --entry "$entry" --game "$game" --data "$work/gleb" \
        --name gleb --quick --games 1 --drop-after 10 > "$work/gleb.first" 2> "$work/gleb.first.log" || status=$?
    echo "gleb, first run: $(grep '^autoplay:' "$work/gleb.first" || true) (exit $status)"
    if [ "$status" != 3 ]; then tail -n 30 "$work/gleb.first.log"; exit 1; fi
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
    # Neither pilot made a move the server refused or let a move time run out.
    if grep -E 'refused|the time of|move time ran out' "$work/server.log"; then
        echo "the server refused a move or timed one out"; exit 1
    fi
    again=$(pilot anna --games 0); echo "anna again: $again"
    expect "$again" "registered=no"
    again=$(pilot boris --games 0); echo "boris again: $again"
    expect "$again" "registered=no"
    ;;
bots)
    summary=$(pilot vera --create 4 --games 1 --stake 1 --offer); echo "vera: $summary"
    expect "$summary" "games=1"
    # The pilot counts an offer when its video ends and the claim goes out; the server logs the
    # payment when the claim arrives, which may be just after the pilot has exited.
    taken=${summary##*offers=}; taken=${taken%% *}
    for _ in $(seq 50); do
        paid=$(grep -c 'the game offer paid' "$work/server.log" || true)
        [ "$paid" -ge "$taken" ] && break
        sleep 0.1
    done
    # A 4-seat table offers something after every game but a draw or the place that returns the
    # stake only; a refusal would show as an offer taken but not paid.
    if [ "$paid" != "$taken" ] || grep -q 'no game offer to pay' "$work/server.log"; then
        echo "offers taken: $taken, paid: $paid; the server's log:"; tail -n 60 "$work/server.log"; exit 1
    fi
    ;;
chat)
    summary=$(pilot zoya --create 2 --games 1 --chat); echo "zoya: $summary"
    expect "$summary" "games=1"
    expect "$summary" "chat=1"
    if grep -q 'refused "QuickPhrase"' "$work/server.log"; then echo "the server refused a phrase"; exit 1; fi
    ;;
watch)
    # The player's games outlast the spectator's look: however late it finds the table, a game
    # there still runs to its results while it watches.
    pilot lida --create 2 --games 3 --chat > "$work/lida.summary" &
    lida=$!
    pilot mark --watch --games 1 > "$work/mark.summary" &
    mark=$!
    wait $mark; wait $lida
    for who in lida mark; do echo "$who: $(cat "$work/$who.summary")"; done
    lida_line=$(cat "$work/lida.summary"); mark_line=$(cat "$work/mark.summary")
    expect "$lida_line" "games=3"
    chats=${lida_line##* chat=}; chats=${chats%% *}
    [ "$chats" -ge 1 ] || { echo "lida said no phrase"; exit 1; }
    watched=${mark_line##* watched=}; watched=${watched%% *}
    [ "$watched" -ge 1 ] || { echo "mark watched no game to its end"; exit 1; }
    expect "$mark_line" "games=0 "
    expect "$mark_line" "moves=0 "
    grep -q 'watches table' "$work/server.log" || { echo "the server saw nobody watch"; exit 1; }
    # A spectator sends no table command, so the server refused none of its.
    if grep -E 'mark.*refused|refused.*mark' "$work/server.log"; then echo "the spectator sent a table command"; exit 1; fi
    ;;
lobby-tour)
    first=$(pilot bob --lobby-tour); echo "bob: $first"
    summary=$(pilot anna --lobby-tour --friend bob); echo "anna: $summary"
    expect "$summary" "bought=ay chosen=ay friends=1 preset=4 leaders="
    # The level board lists every account; it may still be the one read for bob a moment ago
    # (the server reads a board at most every 5 s), so at least bob's row.
    [[ "$summary" =~ leaders=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -ge 1 ] || { echo "no leaderboard rows read"; exit 1; }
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
skill-invite)
    pilot gleb --games 0 > /dev/null
    pilot dina --games 0 > /dev/null
    # What the shop and the friends panel would do, straight in the database: the two are friends
    # (one row each way) and gleb owns and chooses the deck "kv".
    sqlite3 "$work/accounts.sqlite3" <<'SQL'
INSERT INTO friends (account_id, friend_id)
    SELECT a.id, b.id FROM accounts a, accounts b
    WHERE (a.name_key = 'gleb' AND b.name_key = 'dina') OR (a.name_key = 'dina' AND b.name_key = 'gleb');
INSERT INTO owned_items (account_id, kind, item) SELECT id, 'koloda', 'kv' FROM accounts WHERE name_key = 'gleb';
UPDATE accounts SET koloda = 'kv' WHERE name_key = 'gleb';
SQL
    pilot gleb --create 2 --games 2 --skill --invite dina > "$work/gleb.summary" &
    gleb=$!
    pilot dina --accept-invite --games 2 > "$work/dina.summary" &
    dina=$!
    wait $gleb; wait $dina
    for who in gleb dina; do
        summary=$(cat "$work/$who.summary"); echo "$who: $summary"
        expect "$summary" "games=2"
    done
    gleb_summary=$(cat "$work/gleb.summary")
    # The table waits for players before each game, so an invitation goes out at least once; a
    # skill throw needs the game to offer one (an empty table to attack, or a rank to add), which
    # nearly every game does, but a game where gleb only defends offers none.
    invited=$(sed -n 's/.* invited=\([0-9]*\).*/\1/p' <<< "$gleb_summary")
    skills=$(sed -n 's/.* skill=\([0-9]*\).*/\1/p' <<< "$gleb_summary")
    [ "${invited:-0}" -ge 1 ] || { echo "gleb invited nobody"; exit 1; }
    [ "${skills:-0}" -ge 1 ] || { echo "gleb made no skill throw"; exit 1; }
    accepted=$(grep -c 'skill throw with "kv" accepted' "$work/server.log" || true)
    echo "skill throws accepted: $accepted"
    [ "$accepted" -ge "$skills" ] || { echo "expected $skills skill throws accepted"; tail -n 40 "$work/server.log"; exit 1; }
    if grep ': refused "' "$work/server.log"; then
        echo "the server refused a move"; exit 1
    fi
    ;;
opponent-killed)
    pilot anna --create 2 --games 2 > "$work/anna.summary" &
    anna=$!
    "$durak_bin" --headless --autoplay --time-scale 4 --entry "$entry" --game "$game" --data "$work/boris" \
        --name boris --join-any --games 3 > /dev/null 2> "$work/boris.log" &
    boris=$!
    for _ in $(seq 1 120); do
        grep -q 'game 1 starts' "$work/server.log" && break
        sleep 0.5
    done
    sleep 1  # in mid-game: the deal alone takes longer
    kill -9 "$boris"
    wait "$anna" || { echo "anna did not finish her games"; cat "$work/anna.summary"; exit 1; }
    summary=$(cat "$work/anna.summary"); echo "anna: $summary"
    expect "$summary" "games=2"
    expect "$summary" "broken=1"
    grep -q 'left during the game; the game is broken off' "$work/server.log" || { echo "no game was broken off"; exit 1; }
    ;;
rejoin)
    drop_gleb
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
restart)
    drop_gleb
    summary=$(pilot gleb --games 1); echo "gleb, started again at once: $summary"
    expect "$summary" "games=1"
    expect "$summary" "rejoined=1"
    if grep -q "lost the connection" "$work/server.log" && ! grep -q "takes the account over" "$work/server.log"; then
        echo "the server noticed the old link's time-out before the restart took it over"; exit 1
    fi
    grep -q "takes the account over from" "$work/server.log" || { echo "no takeover in the server's log"; exit 1; }
    grep -q "is back at seat 0" "$work/server.log" || { echo "no rejoin in the server's log"; exit 1; }
    if grep -q "Двойная сессия" "$work/gleb.log"; then echo "the restart was told of a double session"; exit 1; fi
    ;;
takeover)
    summary=$(pilot zoya --quick --games 1 --idle-after-first-move); echo "zoya: $summary"
    expect "$summary" "games=1"
    retook=$(sed -n 's/.* retook=\([0-9]*\).*/\1/p' <<< "$summary")
    moves=$(sed -n 's/.* moves=\([0-9]*\).*/\1/p' <<< "$summary")
    [ "${retook:-0}" -ge 1 ] || { echo "zoya never took her seat back"; tail -n 40 "$work/server.log"; exit 1; }
    grep -qE "zoya at seat [0-9]+ ran out of time twice in a row" "$work/server.log" || { echo "no takeover in the server's log"; exit 1; }
    grep -qE "zoya at seat [0-9]+ plays again; the bot leaves the seat" "$work/server.log" ||
        { echo "the server did not give the seat back"; exit 1; }
    # Played on as herself: moves of her own after the one before she looked away.
    [ "${moves:-0}" -ge 2 ] || { echo "zoya made no move after taking her seat back"; exit 1; }
    ;;
cut-link)
    relay_bin=$(dirname "$durak_bin")/../../bench/udp_relay
    exec 4< <(exec "$relay_bin" --map "0:$game" --cut-seconds 10 2> "$work/relay.log")
    relay_pid=$!
    read -r -t 10 -u 4 relay_line || { echo "the relay did not start"; exit 1; }
    cat <&4 > "$work/relay.out" &
    relayed="127.0.0.1:$(echo "$relay_line" | awk '{print $2}')"
    "$durak_bin" --headless --autoplay --time-scale 4 --entry "$entry" --game "$relayed" --data "$work/gleb" \
        --name gleb --quick --games 1 > "$work/gleb.out" 2> "$work/gleb.log" &
    gleb=$!
    for _ in $(seq 300); do
        grep -q ": game 1 starts" "$work/server.log" && break
        sleep 0.1
    done
    grep -q ": game 1 starts" "$work/server.log" || { echo "no game started"; kill "$gleb"; exit 1; }
    sleep 3
    kill -USR1 "$relay_pid"
    status=0
    wait "$gleb" || status=$?
    kill "$relay_pid"
    summary=$(grep '^autoplay:' "$work/gleb.out" || true); echo "gleb: $summary (exit $status)"
    if [ "$status" != 0 ]; then tail -n 40 "$work/gleb.log"; exit 1; fi
    expect "$summary" "games=1"
    expect "$summary" "reconnected=1"
    expect "$summary" "broken=0"
    grep -q "game connection: disconnected (time-out)" "$work/gleb.log" || { echo "the pilot logged no time-out"; exit 1; }
    grep -q "is back at seat" "$work/server.log" || { echo "no return in the server's log"; exit 1; }
    if grep -q "broken off" "$work/server.log"; then echo "the server broke the game off"; exit 1; fi
    ;;
*)
    echo "unknown scenario $scenario"; exit 2 ;;
esac
