#!/usr/bin/env bash
# Runs each fuzz target for a while, starting from the committed corpus.
#   scripts/fuzz.sh BUILD_DIR SECONDS_PER_TARGET [SEED]
# Without a seed each run explores somewhere new: that is how faults are found. With a seed (CI)
# it starts from the committed corpus alone and tries the same inputs in the same order every
# time, so a commit passes or fails the same way however often it is run; a slower or busier run
# only stops earlier in that sequence.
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
    repeatable=()
    if [ -n "$seed" ]; then
        rm -rf "$work"
        repeatable=(-seed="$seed")
    fi
    mkdir -p "$work" "$crashes"
    echo "fuzz: $target for ${seconds} s${seed:+ from seed $seed}"
    if ! "$binary" "$work" "$here/tests/fuzz/corpus/$target" \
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
