#!/usr/bin/env bash
# The game server's CPU per move beside its anchor, a plain ENet echo server's CPU per message with
# the same peers (as many connections, the same 4 000 slots), the same message rate and the same
# fan-out, each round one after the other in this run so that both see the machine alike:
#   1. durak-server on SQLite under bench/load_server (PLAYERS at tables of six, bots off);
#   2. bench/echo_server under bench/echo_load at the moves per second and the messages per move
#      that round measured.
# Prints both lines of each round and `ratio: R` (server µs per move over echo µs per message).
# Usage: bench/echo_compare.sh BUILD_DIR [PLAYERS] [SECONDS] [ROUNDS]
set -euo pipefail
build=${1:?usage: echo_compare.sh BUILD_DIR [PLAYERS] [SECONDS] [ROUNDS]}
players=${2:-4000}
seconds=${3:-30}
rounds=${4:-1}
work=$(mktemp -d)
pid=""
stop_server() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
cleanup() { stop_server; rm -rf "$work"; }
trap cleanup EXIT

# Starts a program that prints one line once it listens; sets `pid` and `line`.
start_listening() {
  rm -f "$work/out"; mkfifo "$work/out"
  "$@" >"$work/out" 2>>"$work/servers.log" &
  pid=$!
  exec 3<"$work/out"
  line=""
  read -r -t 20 line <&3 || true
  exec 3<&-
}
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2"; }

for round in $(seq "$rounds"); do
  start_listening "$build/server/durak-server" --game 127.0.0.1:0 --entry 127.0.0.1:0 --bots off \
    --db "$work/accounts.sqlite3"
  [[ "$line" =~ ^listening\ entry=127\.0\.0\.1:([0-9]+)\ game=127\.0\.0\.1:([0-9]+)$ ]] ||
    { cat "$work/servers.log"; echo "echo_compare: the game server did not start"; exit 1; }
  game_line=$("$build/bench/load_server" --game "127.0.0.1:${BASH_REMATCH[2]}" --entry "127.0.0.1:${BASH_REMATCH[1]}" \
    --players "$players" --seconds "$seconds" --server-pid "$pid" 2>>"$work/load.log") ||
    { tail -n 5 "$work/load.log"; echo "echo_compare: the load tool failed; no figures"; exit 1; }
  stop_server
  rate=$(field moves_per_s "$game_line")
  fanout=$(awk -v f="$(field messages_per_move "$game_line")" 'BEGIN { printf "%d", f + 0.5 }')

  start_listening "$build/bench/echo_server" --port 0 --peers 4000 --fanout "$fanout"
  [[ "$line" =~ ^listening\ ([0-9]+)$ ]] || { cat "$work/servers.log"; echo "echo_compare: the echo server did not start"; exit 1; }
  echo_line=$("$build/bench/echo_load" --server "127.0.0.1:${BASH_REMATCH[1]}" --peers "$players" \
    --rate "$rate" --seconds "$seconds" --server-pid "$pid" 2>>"$work/load.log") ||
    { tail -n 5 "$work/load.log"; echo "echo_compare: the echo driver failed; no figures"; exit 1; }
  stop_server

  echo "round $round"
  echo "$game_line"
  echo "$echo_line"
  awk -v a="$(field server_cpu_us_per_move "$game_line")" -v b="$(field server_cpu_us_per_message "$echo_line")" \
    'BEGIN { printf "ratio: %.2f\n", a / b }'
done
