#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitize, then runs every test once more
# built with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
if [[ "${1:-}" == "--sanitize" ]]; then
    "$root/scripts/sanitize.sh"
fi
