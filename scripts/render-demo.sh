#!/usr/bin/env bash
# Renders the built-in dry phrase through a handful of factory presets into the demo folder.
set -euo pipefail

build="${1:-build}"
out="${2:-demo}"
render="$build/tools/veska-render"

mkdir -p "$out"
"$render" --demo "$out/dry.wav" --set mix=0
echo "Demo files in $(cd "$out" && pwd):"
ls -1 "$out"
