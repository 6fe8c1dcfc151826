#!/usr/bin/env bash
# Whether a change kept the sound: the built-in phrase through every factory preset, rendered by
# two builds of the renderer, compared cell by cell of a time-by-band energy map (veska-soundmap),
# and byte by byte.
#
#   scripts/compare-presets.sh OLD_RENDERER NEW_RENDERER [SOUNDMAP] [LIMIT_DB]
#
# SOUNDMAP defaults to build/tools/veska-soundmap, LIMIT_DB to 0.1. Exits 1 when a preset sounds
# further apart than the limit.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
old=$1
new=$2
soundmap=${3:-$here/build/tools/veska-soundmap}
limit=${4:-0.1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
identical=0
count=$("$new" --list-presets | wc -l)
for preset in $(seq 0 $((count - 1))); do
    "$old" --demo "$work/old.wav" --preset "$preset" --float --no-progress >/dev/null
    "$new" --demo "$work/new.wav" --preset "$preset" --float --no-progress >/dev/null
    if cmp -s "$work/old.wav" "$work/new.wav"; then
        identical=$((identical + 1))
        verdict="identical"
    elif verdict=$("$soundmap" "$work/old.wav" "$work/new.wav" "$limit"); then
        :
    else
        failed=$((failed + 1))
    fi
    printf 'preset %2d: %s\n' "$preset" "$verdict"
done
echo "$identical of $count presets byte for byte the same; $failed further apart than $limit dB"
[ "$failed" -eq 0 ]
