#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then the delivery checks: the QML passes qmllint, the
# Windows sources compile for Windows, the installer script compiles, the .deb holds what it must, the
# workflows are well-formed. With --sanitize, then runs every test once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)

for check in check-qml check-windows check-installer check-deb check-workflows; do
    started=$SECONDS
    "$root/scripts/$check.sh"
    echo "$check: $((SECONDS - started)) s"
done

if [[ "${1:-}" == "--sanitize" ]]; then
    "$root/scripts/sanitize.sh"
fi
