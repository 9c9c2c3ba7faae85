#!/usr/bin/env bash
# The window end to end: `durak --autoplay --screenshot` in a real window under Xvfb, against the
# game's own server inside it, through a whole game; each scene's picture must not be blank and the
# scenes must differ. Usage: screenshots.sh DURAK
set -euo pipefail
durak_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$durak_bin" --autoplay --create 2 --games 1 \
    --data "$work/data" --name snapshot --screenshot "$work/shots/run.png" > "$work/out" 2> "$work/log"; then
    echo "durak failed:"; tail -n 30 "$work/log"; cat "$work/out"; exit 1
fi
cat "$work/out"
# DURAK_PICTURES=DIR keeps a small picture of each scene there (how README's pictures are made).
python3 "$here/png_check.py" ${DURAK_PICTURES:+--pictures "$DURAK_PICTURES"} "$work"/shots/*.png
