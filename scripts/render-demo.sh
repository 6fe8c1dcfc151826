#!/usr/bin/env bash
# Renders the built-in dry phrase, and the same phrase through one factory preset of every
# category, into the demo folder; then pictures of the plug-in window, at its defaults and on a
# busy setting, as it looks while the phrase plays.
set -euo pipefail

build="${1:-build}"
out="${2:-demo}"
render="$build/tools/veska-render"

presets=(
    "Default" "Vocal Plate" "Choir Hall" "Bass Short Room" "Echo Pool" "Gated Snare"
    "Pad Void" "Glue Ambience" "Heaven Shimmer" "Triplet Bounce" "Reverse Swell" "Broken Tape Dream"
)

mkdir -p "$out"
"$render" --demo "$out/Dry phrase.wav" --set mix=0 --tail 0 >/dev/null
for name in "${presets[@]}"; do
    category=$("$render" --list-presets | sed -n "s/^ *[0-9]*  \(.*\): $name\$/\1/p")
    "$render" --demo "$out/$category - $name.wav" --preset "$name" >/dev/null
done

"$render" --editor-png "$out/editor.png" --scale 2 >/dev/null
"$render" --editor-png "$out/editor - Broken Tape Dream.png" --scale 2 --preset "Broken Tape Dream" \
    --set shimmer=45 --set gravity=35 --set echo_split=40 >/dev/null

echo "Demo renders in $(cd "$out" && pwd):"
ls -1 "$out" | sed 's/^/  /'
