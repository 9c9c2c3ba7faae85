#!/usr/bin/env bash
# The load tool must not report a figure for a load it did not make: against a real durak-server on
# loopback, players whose names were never registered cannot sign in, and load_server exits 1 and
# says why; with --entry the same players register, play, and it exits 0.
# Usage: load_tool_check.sh DURAK_SERVER LOAD_SERVER
set -uo pipefail
server_bin=$1
load_bin=$2

. "$(dirname "$0")/../tests/support/server.sh"
start_server "$server_bin" --bots off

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
