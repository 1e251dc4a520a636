#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then the delivery checks: the QML passes qmllint, the
# sources pass clang-tidy, the Windows sources compile for Windows, the installer script compiles, the .deb
# holds what it must, the workflows are well-formed. With --sanitize, the tests are built and run once, with
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh), after the checks; the Release build
# then leaves them out, as what ships and what the checks read is all it is needed for.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
if [[ "${1:-}" == "--sanitize" ]]; then
    KIV_BUILD_TESTS=OFF "$root/scripts/build.sh"
else
    "$root/scripts/build.sh"
    (cd "$root/build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
fi

for check in check-qml check-tidy check-windows check-installer check-deb check-workflows; do
    started=$SECONDS
    "$root/scripts/$check.sh"
    echo "$check: $((SECONDS - started)) s"
done

if [[ "${1:-}" == "--sanitize" ]]; then
    "$root/scripts/sanitize.sh"
fi
