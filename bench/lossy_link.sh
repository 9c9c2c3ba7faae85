#!/usr/bin/env bash
# Two pilots play each other through a lossy link (bench/udp_relay between them and the server,
# both connections, the same loss each way), with the client's clock at 1×. Not a test: a run to
# quote. For each loss it makes RUNS runs, PARALLEL at a time, each with its own server, and prints
# one line a run and a line of totals: runs that finished their games, the median time, and the
# returns of the connections (` reconnected=`) added up over the pilots.
#
#   bench/lossy_link.sh BUILD_DIR [LOSS...]      e.g. bench/lossy_link.sh build/release 0 0.1 0.2
#   RUNS (6), GAMES (2), PARALLEL (6) and TIME_SCALE (1) come from the environment.
set -euo pipefail

if [ "${1:-}" = --one ]; then
    # One run: a server, a relay in front of both of its ports, two pilots.
    build=$2; loss=$3; seed=$4; out=$5
    . "$(dirname "$0")/../tests/support/server.sh"
    start_server "$build/server/durak-server" --bots on --bot-wait 20
    exec 4< <(exec "$build/bench/udp_relay" --map "0:$game" --map "0:$entry" --loss "$loss" --seed "$seed")
    relay_pid=$!
    read -r -u 4 game_line; read -r -u 4 entry_line
    cat <&4 > "$work/relay.out" &
    relayed_game="127.0.0.1:$(echo "$game_line" | awk '{print $2}')"
    relayed_entry="127.0.0.1:$(echo "$entry_line" | awk '{print $2}')"
    began=$(date +%s.%N)
    pilot() {  # name, then options
        local name=$1; shift
        "$build/src/app/durak" --headless --autoplay --time-scale "${TIME_SCALE:-1}" --entry "$relayed_entry" \
            --game "$relayed_game" --data "$work/$name" --name "$name" --games "${GAMES:-2}" "$@" \
            > "$work/$name.out" 2> "$work/$name.log"
    }
    status_a=0; status_b=0
    pilot anna --create 2 & a=$!
    sleep 1
    pilot boris --join-any & b=$!
    wait $a || status_a=$?
    wait $b || status_b=$?
    ended=$(date +%s.%N)
    kill "$relay_pid" 2>/dev/null || true
    summary_a=$(grep '^autoplay:' "$work/anna.out" || echo "autoplay: none")
    summary_b=$(grep '^autoplay:' "$work/boris.out" || echo "autoplay: none")
    reconnects=$(( $(echo "$summary_a" | sed -n 's/.*reconnected=\([0-9]*\).*/\1/p' | grep . || echo 0) +
                   $(echo "$summary_b" | sed -n 's/.*reconnected=\([0-9]*\).*/\1/p' | grep . || echo 0) ))
    finished=no
    if [ "$status_a" = 0 ] && [ "$status_b" = 0 ]; then finished=yes; fi
    broken=$(grep -c "broken off" "$work/server.log" || true)
    printf 'loss=%s seed=%s finished=%s seconds=%.1f reconnected=%s broken=%s exits=%s/%s\n' \
        "$loss" "$seed" "$finished" "$(echo "$ended - $began" | bc)" "$reconnects" "$broken" "$status_a" "$status_b" > "$out"
    if [ "$finished" = no ]; then
        { echo "  anna: $summary_a"; echo "  boris: $summary_b"; tail -n 5 "$work/anna.log" "$work/boris.log"; } >> "$out"
    fi
    exit 0
fi

build=${1:?usage: bench/lossy_link.sh BUILD_DIR [LOSS...]}; shift
losses=("$@"); [ ${#losses[@]} -gt 0 ] || losses=(0 0.1 0.2)
runs=${RUNS:-6}; parallel=${PARALLEL:-6}
results=$(mktemp -d); trap 'rm -rf "$results"' EXIT
for loss in "${losses[@]}"; do
    pids=()
    for run in $(seq "$runs"); do
        "$0" --one "$build" "$loss" "$run" "$results/$loss.$run" & pids+=($!)
        if [ ${#pids[@]} -ge "$parallel" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    cat "$results/$loss".*
    finished=$(cat "$results/$loss".* | grep -c 'finished=yes' || true)
    median=$(cat "$results/$loss".* | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    returns=$(cat "$results/$loss".* | sed -n 's/.* reconnected=\([0-9]*\).*/\1/p' | paste -sd+ | bc)
    echo "loss=$loss: $finished of $runs runs finished, median ${median} s, reconnects $returns"
done
