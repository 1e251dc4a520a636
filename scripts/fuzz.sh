#!/usr/bin/env bash
# Fuzzes the client's readers of outside input with libFuzzer. Builds the harnesses of fuzz/ with clang
# and the address and undefined-behaviour sanitizers into build-fuzz/, runs each for a bounded time from
# its checked-in corpus, and prints per harness the executions and the findings. Inputs that crash, leak,
# hang or break an invariant land in build-fuzz/findings/<harness>/.
#   scripts/fuzz.sh [SECONDS_PER_HARNESS [HARNESS...]]     60 s and every harness by default
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/fuzz-packages.txt"

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
    for source in "$root"/fuzz/fuzz_*.cpp; do
        name="$(basename "$source" .cpp)"
        harnesses+=("${name#fuzz_}")
    done
fi

out="$root/build-fuzz"
mkdir -p "$out"
# clang 14 cannot place the function-type check's prologue data beside the coverage counters of a
# coroutine ("Cannot represent a difference across sections"), so that one check of UBSan is left out.
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DKIV_FUZZ=ON -DBUILD_TESTING=OFF -DKIV_BENCHMARKS=OFF > "$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }
targets=()
for harness in "${harnesses[@]}"; do targets+=("fuzz_$harness"); done
cmake --build "$out" -j"$(nproc)" --target "${targets[@]}" >> "$out/build.log" 2>&1 || { tail -n 80 "$out/build.log"; exit 1; }

export UBSAN_OPTIONS="print_stacktrace=1"
status=0
for harness in "${harnesses[@]}"; do
    corpus="$out/corpus/$harness"  # grows with what the run finds; the checked-in seeds stay as they are
    findings="$out/findings/$harness"
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    log="$out/fuzz_$harness.log"
    set +e
    (cd "$out" && "./fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$harness") > "$log" 2>&1
    set -e
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    found="$(find "$findings" -type f | wc -l)"
    echo "$harness: ${executions:-?} executions, $found findings (log: $log)"
    ((found == 0)) || status=1
done
exit "$status"
