#!/usr/bin/env bash
# The load tool must not report a figure for a load it did not make: against a real durak-server on
# loopback, players whose names were never registered cannot sign in, and load_server exits 1 and
# says why; with --entry the same players register, play, and it exits 0.
# Usage: load_tool_check.sh DURAK_SERVER LOAD_SERVER
set -uo pipefail
server_bin=$1
load_bin=$2

work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(exec "$server_bin" --game 127.0.0.1:0 --entry 127.0.0.1:0 --db "$work/accounts.sqlite3" \
    --bots off 2> "$work/server.log")
server_pid=$!
if ! read -r -t 20 -u 3 line || [[ "$line" != listening* ]]; then
    echo "the server did not start:"; cat "$work/server.log"; exit 1
fi
cat <&3 > /dev/null &
entry=${line#*entry=}; entry=${entry%% *}
game=${line#*game=}

"$load_bin" --game "$game" --players 6 --seconds 1 --seat-seconds 3 > "$work/none.out" 2> "$work/none.err"
status=$?
if [ "$status" -ne 1 ] || ! grep -q "failed: 0 of 6 players took part" "$work/none.err"; then
    echo "without registered names: exit $status, expected 1 with the reason"; cat "$work/none.out" "$work/none.err"
    exit 1
fi

"$load_bin" --game "$game" --entry "$entry" --players 6 --seconds 2 --seat-seconds 20 \
    > "$work/six.out" 2> "$work/six.err"
status=$?
if [ "$status" -ne 0 ] || ! grep -q "^load: players=6 " "$work/six.out"; then
    echo "with --entry: exit $status, expected 0 and six players"; cat "$work/six.out" "$work/six.err"
    exit 1
fi
echo "load tool: refuses a load it did not make, reports one it did"
