#!/usr/bin/env bash
# docs/operations.md's PostgreSQL steps, followed as written on a throw-away cluster that is set up
# the way Debian's postgresql package sets its own (peer sign-in over the local socket, passwords
# over TCP): a role named after a service user signs in over the socket with no password, and a
# password role over TCP with PGPASSWORD; `durak-server --check-config` reaches the database both
# ways. Runs as root (it needs runuser and a throw-away system user).
# Usage: postgres_setup_test.sh DURAK_SERVER_BINARY
set -euo pipefail
server=$1
fail() { echo "postgres setup test: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "postgres setup test: not root; skipped"; exit 0; }
initdb=$(ls /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -n 1)
[ -n "$initdb" ] || { echo "postgres setup test: PostgreSQL is not installed; skipped"; exit 0; }
bin=$(dirname "$initdb")
getent passwd postgres >/dev/null || fail "no postgres user"

work=$(mktemp -d)
chmod 755 "$work"
user=durak-pgtest-$$
cleanup() {
  runuser -u postgres -- "$bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  userdel "$user" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# The service user stands in for durak-server, whose name the package would take.
useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
mkdir -p "$work/data" "$work/socket"
chown postgres "$work/data" "$work/socket"
runuser -u postgres -- "$initdb" -D "$work/data" --auth-local=peer --auth-host=scram-sha-256 >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log"; fail "initdb failed"; }
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
runuser -u postgres -- "$bin/pg_ctl" -D "$work/data" -l "$work/socket/pg.log" -w \
  -o "-k $work/socket -p $port -c listen_addresses=127.0.0.1" start >/dev/null || { cat "$work/socket/pg.log"; fail "no cluster"; }
# The documented commands reach this cluster instead of the system's through libpq's variables.
export PGHOST=$work/socket PGPORT=$port

# Peer sign-in: a role named after the service user, no password.
runuser -u postgres -- createuser "$user"
runuser -u postgres -- createdb --owner "$user" durak
out=$(runuser -u "$user" -- "$server" --check-config --game 127.0.0.1:0 --entry 127.0.0.1:0 \
      --store "postgresql://$user@/durak?host=$work/socket&port=$port" 2>&1) || { echo "$out"; fail "peer sign-in"; }
echo "peer: $out"

# TCP with a password from PGPASSWORD, never in the address.
runuser -u postgres -- psql -q -c "CREATE ROLE durak LOGIN PASSWORD 'choose-one'"
runuser -u postgres -- createdb --owner durak durak_tcp
out=$(PGPASSWORD=choose-one "$server" --check-config --game 127.0.0.1:0 --entry 127.0.0.1:0 \
      --store "postgresql://durak@127.0.0.1:$port/durak_tcp" 2>&1) || { echo "$out"; fail "TCP sign-in"; }
echo "tcp: $out"
if PGPASSWORD=wrong "$server" --check-config --store "postgresql://durak@127.0.0.1:$port/durak_tcp" >"$work/wrong.log" 2>&1; then
  fail "a wrong password was let in"
fi
grep -q "cannot connect" "$work/wrong.log" || { cat "$work/wrong.log"; fail "a wrong password was not reported"; }
echo "postgres setup test: both ways in work as docs/operations.md writes them"
