#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (g++ without
# optimisation, which the sanitizers do not need and which shortens the compile; Ninja and lld; no
# benchmarks) and runs them all; any report fails the test that made it. Prints the wall time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-asan"
mkdir -p "$out"
log="$out/build.log"
start=$SECONDS
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [[ -f "$out/CMakeCache.txt" ]] && ! grep -q "^CMAKE_GENERATOR:INTERNAL=Ninja$" "$out/CMakeCache.txt"; then
    rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
fi
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1" \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers -fuse-ld=lld" -DKIV_BENCHMARKS=OFF \
    > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$out" -j"$(nproc)" >> "$log" 2>&1 || { tail -n 80 "$log"; exit 1; }
echo "sanitize: built in $((SECONDS - start)) s (log in build-asan/build.log)"
# Full stacks on every allocation: the suppressions name functions deep inside Qt.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$out"
ctest --output-on-failure -j"$(nproc)" --timeout 900
echo "sanitize: done in $((SECONDS - start)) s"
