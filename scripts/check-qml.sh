#!/usr/bin/env bash
# Runs qmllint over every QML file of the screens' module Kiv as the build lays the module out (build/qml/Kiv,
# with the types of its C++ side) and fails on any warning. Needs a build (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
imports="$root/build/qml"
qmllint=/usr/lib/qt6/bin/qmllint
[[ -f "$imports/Kiv/qmldir" ]] || { echo "check-qml: no module in $imports/Kiv; run scripts/build.sh first"; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

mapfile -t files < <(find "$imports/Kiv" -name '*.qml' | sort)
status=0
"$qmllint" -I "$imports" "${files[@]}" > "$log" 2>&1 || status=$?
warnings="$(grep -c '^Warning' "$log" || true)"
notes="$(grep -c '^Info' "$log" || true)"
if ((status != 0 || warnings > 0)); then
    cat "$log"
    echo "check-qml: $warnings warnings in ${#files[@]} QML files (qmllint exit code $status)"
    exit 1
fi
echo "check-qml: ${#files[@]} QML files, no warnings, $notes notes"
