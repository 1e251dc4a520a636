#!/usr/bin/env bash
# Compiles the Windows installer script with makensis here, over placeholder files: CPack makes the
# script from packaging/windows/NSIS.template.in exactly as on Windows, so a broken script fails on
# Linux first. Needs a configured build (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The shape of the installed Windows tree: programs, engine, Qt runtime with plugin and QML folders.
for file in kiv.exe kivctl.exe sing-box.exe wintun.dll Qt6Core.dll platforms/qwindows.dll \
    qml/QtQuick/Controls/qmldir; do
    mkdir -p "$(dirname "$work/payload/$file")"
    echo placeholder > "$work/payload/$file"
done

if ! cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/out" -D CPACK_INSTALL_CMAKE_PROJECTS= \
    -D "CPACK_INSTALLED_DIRECTORIES=$work/payload;." > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    find "$work/out" -name NSISOutput.log -exec tail -n 30 {} \;
    exit 1
fi
# CPack compiled it already; once more, warnings as errors, to show what makensis reports.
script="$(find "$work/out" -name project.nsi)"
makensis -WX -V3 "$script" > "$work/makensis.log" 2>&1 || { cat "$work/makensis.log"; exit 1; }
tail -n 12 "$work/makensis.log"
echo "check-installer: $(basename "$(find "$work/out" -maxdepth 1 -name '*.exe')") compiled from the generated script"
