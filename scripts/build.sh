#!/usr/bin/env bash
# Configures and builds Kiv (Release) into build/ at the top of the tree, with Ninja and the lld linker, and
# writes the compilation database the tidy check reads. KIV_BUILD_TESTS=OFF leaves the tests and the
# benchmarks that drive them out (the sanitized round of scripts/test.sh builds and runs the tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
# A build folder made earlier with another generator is configured afresh.
if [[ -f "$build/CMakeCache.txt" ]] && ! grep -q "^CMAKE_GENERATOR:INTERNAL=Ninja$" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DBUILD_TESTING="${KIV_BUILD_TESTS:-ON}" \
    > "$root/build.log" 2>&1 || { cat "$root/build.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" >> "$root/build.log" 2>&1 || { tail -n 80 "$root/build.log"; exit 1; }
echo "build: done (log in build.log)"
