#!/usr/bin/env bash
# Two shards on one PostgreSQL against one server on SQLite, under bench/load_server: moves per
# second, p50 and p99 of each shard, and the database's commits per second over the measured time.
# A throw-away cluster (initdb and pg_ctl in a temporary folder, a Unix socket, fsync on) is started
# and stopped here. Usage: bench/shards.sh BUILD_DIR [PLAYERS_PER_SHARD] [SECONDS]
set -euo pipefail
build=${1:?usage: shards.sh BUILD_DIR [PLAYERS] [SECONDS]}
players=${2:-4000}
seconds=${3:-60}
server_bin=$build/server/durak-server
load_bin=$build/bench/load_server
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "shards: PostgreSQL is not installed (scripts/setup installs it)"; exit 1; }

work=$(mktemp -d)
pids=()
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); chown postgres "$work"; fi
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -m fast -w -s stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$((20000 + $$ % 40000))
"${as_owner[@]}" "$bin/initdb" -D "$work/data" -A trust -U durak -E UTF8 --locale=C >/dev/null
"${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/pg.log" -w -s \
  -o "-k $work -c listen_addresses='' -c port=$port -c max_connections=50" start
uri="postgresql:///postgres?host=$work&port=$port&user=durak"
psql -q "$uri" -c "CREATE DATABASE durak" >/dev/null
uri="postgresql:///durak?host=$work&port=$port&user=durak"
commits() { psql -tA "$uri" -c "SELECT xact_commit FROM pg_stat_database WHERE datname = 'durak'"; }

# Starts a server with the given arguments (in this shell, so that cleanup knows it); sets
# `entry` and `game` to its ports.
start_server() {
  local out=$work/server.${#pids[@]}
  mkfifo "$out"
  "$server_bin" --game 127.0.0.1:0 --entry 127.0.0.1:0 --bots off "$@" >"$out" 2>>"$work/servers.log" &
  pids+=($!)
  exec 3<"$out"
  local line=""
  read -r -t 20 line <&3 || true
  exec 3<&-
  [[ "$line" =~ ^listening\ entry=127\.0\.0\.1:([0-9]+)\ game=127\.0\.0\.1:([0-9]+)$ ]] ||
    { cat "$work/servers.log"; echo "shards: a server did not start"; exit 1; }
  entry=${BASH_REMATCH[1]}
  game=${BASH_REMATCH[2]}
}

echo "== two shards on one PostgreSQL, $players players each, ${seconds} s"
start_server --store "$uri" --server-name shard-a
entry_a=$entry game_a=$game
start_server --store "$uri" --server-name shard-b
entry_b=$entry game_b=$game
"$load_bin" --game "127.0.0.1:$game_a" --entry "127.0.0.1:$entry_a" --players "$players" --seconds "$seconds" \
  --first 0 >"$work/load_a" 2>"$work/load_a.log" &
load_a=$!
"$load_bin" --game "127.0.0.1:$game_b" --entry "127.0.0.1:$entry_b" --players "$players" --seconds "$seconds" \
  --first "$players" >"$work/load_b" 2>"$work/load_b.log" &
load_b=$!
# The measured time begins once both tools have seated their players.
while ! { grep -q "measuring" "$work/load_a.log" && grep -q "measuring" "$work/load_b.log"; } 2>/dev/null; do
  kill -0 "$load_a" 2>/dev/null || break
  sleep 0.2
done
before=$(commits); started=$(date +%s.%N)
status=0
wait "$load_a" || status=1
wait "$load_b" || status=1
after=$(commits); ended=$(date +%s.%N)
if [ "$status" -ne 0 ]; then
  # A tool that gave up says why on its standard error; the servers' last lines show their side.
  for side in a b; do echo "-- load tool $side:"; tail -n 5 "$work/load_$side.log"; done
  echo "-- servers:"; tail -n 10 "$work/servers.log"
  echo "shards: a load tool failed; no figures"
  exit 1
fi
echo "shard A: $(cat "$work/load_a")"
echo "shard B: $(cat "$work/load_b")"
echo "postgresql: commits_per_s=$(awk -v a="$after" -v b="$before" -v s="$started" -v e="$ended" 'BEGIN { printf "%.0f", (a - b) / (e - s) }')"
for pid in "${pids[@]}"; do kill -TERM "$pid"; done
wait "${pids[@]}" 2>/dev/null || true
pids=()
rm -f "$work"/server.*

echo "== one server on SQLite, $players players, ${seconds} s"
start_server --db "$work/accounts.sqlite3"
entry_s=$entry game_s=$game
"$load_bin" --game "127.0.0.1:$game_s" --entry "127.0.0.1:$entry_s" --players "$players" --seconds "$seconds" \
  >"$work/load_s" 2>"$work/load_s.log"
echo "sqlite: $(cat "$work/load_s")"
