#!/usr/bin/env bash
# Builds the .deb with CPack, lists it, and checks that it holds the program, the desktop entry that
# opens kiv links (the link after "--") and the icon in the hicolor theme. Needs a build
# (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The install rules lay out the tree; CPack packs it as it would through its own install step, which
# would first re-check every build target (minutes here, and the build is fresh).
# /usr is where a .deb installs.
cmake --install "$root/build" --strip --prefix "$work/stage" > "$work/install.log" 2>&1 \
    || { cat "$work/install.log"; exit 1; }
cpack --config "$root/build/CPackConfig.cmake" -G DEB -B "$work" -D CPACK_INSTALL_CMAKE_PROJECTS= \
    -D "CPACK_INSTALLED_DIRECTORIES=$work/stage;usr" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
package="$(find "$work" -maxdepth 1 -name '*.deb')"
dpkg-deb -c "$package" | tee "$work/contents"

missing=0
for file in ./usr/bin/kiv ./usr/share/applications/kiv.desktop ./usr/share/icons/hicolor/scalable/apps/kiv.svg; do
    grep -q " $file\$" "$work/contents" || { echo "check-deb: $file is not in the package"; missing=1; }
done
dpkg-deb -x "$package" "$work/tree"
entry="$work/tree/usr/share/applications/kiv.desktop"
if [[ -f "$entry" ]]; then
    desktop-file-validate "$entry" || missing=1
    grep -qx 'MimeType=.*x-scheme-handler/kiv;.*' "$entry" || { echo "check-deb: kiv.desktop does not take kiv links"; missing=1; }
    grep -qx 'Exec=kiv -- %u' "$entry" || { echo "check-deb: kiv.desktop does not pass the link after --"; missing=1; }
fi
((missing == 0))
echo "check-deb: $(basename "$package") holds the program, the desktop entry and the icon"
