#!/bin/sh
# The benchmarks of this tree and, when a revision is given, the same benchmarks built from that
# revision, run one after the other with the same filters, then the real-time factors side by side.
#
#   scripts/bench.sh BUILD_DIR [BASELINE_REVISION]
#
# The earlier revision is unpacked (git archive) and built under BUILD_DIR/baseline-<revision>, with
# this tree's chain benchmark dropped in, so both chains are timed by the same loop; its engine
# benchmarks are its own. The JUCE sources are shared with this tree.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
baseline=${2:-}
jobs=${JOBS:-$(nproc)}

dsp_filter='EchoAnalogClean|EchoTapeBroken|ReverbHallDefault|ReverbVoidShimmerGravityMod|EngineMemory'
chain_filter='Chain'
out=$build/bench-results
mkdir -p "$out"

# Runs one tree's benchmarks: BUILD_DIR LABEL.
run() {
    "$1/bench/veska_dsp_bench" --benchmark_filter="$dsp_filter" | tee "$out/$2.txt"
    "$1/bench/veska_bench" --benchmark_filter="$chain_filter" | tee -a "$out/$2.txt"
}

if [ -n "$baseline" ]; then
    revision=$(git -C "$here" rev-parse --short "$baseline")
    base="$here/$build/baseline-$revision"
    if [ ! -d "$base/src" ]; then
        mkdir -p "$base/src"
        git -C "$here" archive "$revision" | tar -x -C "$base/src"
    fi
    mkdir -p "$base/src/.cache"
    [ -e "$base/src/.cache/juce" ] || ln -s "$(readlink -f "$here/.cache/juce")" "$base/src/.cache/juce"
    cp "$here/bench/processor/ChainBench.cpp" "$base/src/bench/processor/ChainBench.cpp"
    cp "$here/bench/dsp/BenchSupport.h" "$base/src/bench/dsp/BenchSupport.h"
    (
        export CCACHE_BASEDIR="$base/src"
        cmake -S "$base/src" -B "$base/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$base/build" --target veska_dsp_bench veska_bench -j "$jobs"
    )
fi

echo "== this tree"
run "$build" after

if [ -n "$baseline" ]; then
    echo "== baseline $revision"
    run "$base/build" before

    # name rtf, from Google Benchmark's console lines ("rtf=1.2k/s").
    rtfs() {
        awk '{ for (i = 2; i <= NF; ++i) if ($i ~ /^rtf=/) { v = $i; sub (/^rtf=/, "", v); sub (/\/s$/, "", v);
               m = 1; if (v ~ /k$/) { m = 1000; sub (/k$/, "", v) } else if (v ~ /M$/) { m = 1e6; sub (/M$/, "", v) }
               printf "%s %.0f\n", $1, v * m } }' "$1"
    }
    rtfs "$out/before.txt" | sort >"$out/before.rtf"
    rtfs "$out/after.txt" | sort >"$out/after.rtf"
    echo
    echo "Real-time factor (seconds of audio per second of CPU), baseline $revision and this tree, one run:"
    printf '%-34s %12s %12s %8s\n' benchmark before after ratio
    join -a 2 -e '-' -o '0,1.2,2.2' "$out/before.rtf" "$out/after.rtf" |
        awk '{ r = ($2 == "-" || $2 == 0) ? "" : sprintf ("%.2fx", $3 / $2); printf "%-34s %12s %12s %8s\n", $1, $2, $3, r }'
fi
