# Sourced by the shell tests that play against a real durak-server on loopback. Gives a work folder
# removed at exit with the server stopped, and start_server, which starts the server on free ports
# (it names them in its first line) and sets `entry`, `game` and `line`.
#   . tests/support/server.sh; start_server SERVER_BINARY [OPTIONS...]
# The server's log is "$work/server.log" and its database "$work/accounts.sqlite3".

work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    # DURAK_KEEP_WORK=FOLDER keeps the logs and databases of a run for a look afterwards.
    [ -n "${DURAK_KEEP_WORK:-}" ] && cp -r "$work" "$DURAK_KEEP_WORK"
    rm -rf "$work"
}
trap cleanup EXIT

start_server() {  # binary, then its options
    local binary=$1; shift
    exec 3< <(exec "$binary" --game 127.0.0.1:0 --entry 127.0.0.1:0 --db "$work/accounts.sqlite3" "$@" \
        2> "$work/server.log")
    server_pid=$!
    if ! read -r -t 20 -u 3 line || [[ "$line" != listening* ]]; then
        echo "the server did not start:"; cat "$work/server.log"; exit 1
    fi
    cat <&3 > /dev/null &
    entry=${line#*entry=}; entry=${entry%% *}
    game=${line#*game=}; game=${game%% *}
}
