#!/usr/bin/env bash
# The CPU an idle durak-server uses: started on loopback with no players, left alone for the given
# time, its user and system time read from /proc. One line: `idle: seconds=S cpu_s=C`.
# Usage: bench/idle_server.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: idle_server.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/out"
"$build/server/durak-server" --game 127.0.0.1:0 --entry 127.0.0.1:0 --db "$work/accounts.sqlite3" \
  >"$work/out" 2>"$work/server.log" &
pid=$!
exec 3<"$work/out"
read -r -t 20 line <&3 || { cat "$work/server.log"; echo "idle: the server did not start"; exit 1; }
# Ticks of user and system time (fields 14 and 15 of /proc/PID/stat, after the command's name).
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat"; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
hz=$(getconf CLK_TCK)
awk -v s="$seconds" -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "idle: seconds=%d cpu_s=%.3f\n", s, t / hz }'
