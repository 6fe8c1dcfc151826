#!/bin/sh
# The benchmarks of this tree and, when a revision is given, the same benchmarks built from that
# revision, run one after the other with the same filters, then the real-time factors side by side.
#
#   scripts/bench.sh BUILD_DIR [BASELINE_REVISION]
#
# The earlier revision is unpacked (git archive) and built under BUILD_DIR/baseline-<revision>, with
# this tree's chain benchmark dropped in, so both chains are timed by the same loop; its engine
# benchmarks are its own. The JUCE sources and CLAP headers are shared with this tree.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
baseline=${2:-}
jobs=${JOBS:-$(nproc)}

dsp_filter='EchoAnalogClean|EchoTapeBroken|ReverbHallDefault|ReverbVoidShimmerGravityMod|EngineMemory|EnginesScaleInTurns'
chain_filter='Chain'
out=$build/bench-results
mkdir -p "$out"

# Each benchmark runs REPETITIONS times and its median is kept: the machine may be shared.
repetitions=${REPETITIONS:-3}
options="--benchmark_repetitions=$repetitions --benchmark_report_aggregates_only=true"

# Runs one tree's benchmarks: BUILD_DIR LABEL.
run() {
    # shellcheck disable=SC2086
    "$1/bench/veska_dsp_bench" --benchmark_filter="$dsp_filter" $options | tee "$out/$2.txt"
    # shellcheck disable=SC2086
    "$1/bench/veska_bench" --benchmark_filter="$chain_filter" $options | tee -a "$out/$2.txt"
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
    # A revision with the CLAP plug-in configures only with its headers; an older one ignores them.
    [ -e "$base/src/.cache/clap" ] || [ ! -d "$here/.cache/clap" ] || ln -s "$(readlink -f "$here/.cache/clap")" "$base/src/.cache/clap"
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

    # name rtf, from Google Benchmark's console lines ("rtf=1.2k/s"): the medians, or the single
    # runs when there are no repetitions.
    rtfs() {
        awk -v repeated="$([ "$repetitions" -gt 1 ] && echo 1 || echo 0)" '
             repeated == 1 && $1 !~ /_median$/ { next }
             { sub (/_median$/, "", $1) }
             { for (i = 2; i <= NF; ++i) if ($i ~ /^rtf=/) { v = $i; sub (/^rtf=/, "", v); sub (/\/s$/, "", v);
               m = 1; if (v ~ /k$/) { m = 1000; sub (/k$/, "", v) } else if (v ~ /M$/) { m = 1e6; sub (/M$/, "", v) }
               printf "%s %.0f\n", $1, v * m } }' "$1"
    }
    rtfs "$out/before.txt" >"$out/before.rtf"
    rtfs "$out/after.txt" >"$out/after.rtf"
    echo
    echo "Real-time factor (seconds of audio per second of CPU; median of $repetitions), baseline $revision and this tree, one run:"
    printf '%-34s %12s %12s %8s\n' benchmark before after ratio
    awk 'NR == FNR { before[$1] = $2; next }
         { b = ($1 in before) ? before[$1] : "-"; r = (b == "-" || b == 0) ? "" : sprintf ("%.2fx", $2 / b);
           printf "%-34s %12s %12s %8s\n", $1, b, $2, r }' "$out/before.rtf" "$out/after.rtf"
    echo
    echo "Memory, this tree:"
    grep -E 'MB=' "$out/after.txt" | grep -v -E '_(mean|stddev|cv) '
fi

# Both engines at 48 kHz and at a higher rate in turns, this tree: cost per second of audio at the
# higher rate over that at 48 kHz, beside the ratio of the rates.
echo
echo "Cost at a higher rate over 48 kHz, in turns, this tree:"
grep -E 'cost_ratio=' "$out/after.txt" | grep -v -E '_(mean|stddev|cv) ' |
    sed -E 's/^EnginesScaleInTurns\/([0-9]+)\/.* cost_ratio=([0-9.]+).* rate_ratio=([0-9.]+).*/\1 Hz: cost \2x, rate \3x/'
