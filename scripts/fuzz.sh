#!/usr/bin/env bash
# Runs each fuzz target for a while, starting from the committed corpus.
#   scripts/fuzz.sh BUILD_DIR SECONDS_PER_TARGET [SEED]
# Without a seed each run explores somewhere new: that is how faults are found. With a seed (CI)
# it starts from the committed corpus alone, never rereads its own finds, and runs with the
# addresses of memory fixed (the fuzzer learns from compared pointers too), so each run walks
# nearly the same path. Not exactly: timing still reaches the coverage it learns from, so the
# audio-file target parts from an earlier run after some thousands of inputs, and the state target
# sooner (its coverage includes the processor's own threads). A commit's fuzz minute still covers
# much the same ground as earlier runs, instead of a new random patch each time.
# New inputs the fuzzer finds go to BUILD_DIR/fuzz-corpus/<target>, never into the repository; a
# crashing input is left in BUILD_DIR/crashes/. To keep it as a regression test, copy it into
# tests/fuzz/corpus/<target>/ next to the fix: the corpus is replayed by `make test`.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
seconds=${2:-60}
seed=${3:-}

status=0
for target in state audio_file; do
    binary="$build/tests/fuzz/veska_fuzz_$target"
    work="$build/fuzz-corpus/$target"
    crashes="$build/crashes"
    fixedAddresses=()
    repeatable=()
    if [ -n "$seed" ]; then
        rm -rf "$work"
        repeatable=(-seed="$seed" -reload=0)
        if setarch "$(uname -m)" -R true 2>/dev/null; then
            fixedAddresses=(setarch "$(uname -m)" -R)
        fi
    fi
    mkdir -p "$work" "$crashes"
    echo "fuzz: $target for ${seconds} s${seed:+ from seed $seed}"
    if ! "${fixedAddresses[@]}" "$binary" "$work" "$here/tests/fuzz/corpus/$target" \
        -dict="$here/tests/fuzz/$target.dict" "${repeatable[@]}" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$crashes/$target-" -print_final_stats=1 2>"$build/fuzz-$target.log"; then
        tail -n 60 "$build/fuzz-$target.log"
        echo "fuzz: $target FAILED; the input is in $crashes/" >&2
        status=1
    else
        grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build/fuzz-$target.log" | sed "s/^/fuzz: $target /"
    fi
done
exit $status
