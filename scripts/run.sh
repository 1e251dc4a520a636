#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client. Without a display it renders the main
# window under Xvfb to a PNG instead and prints the PNG's path. With --demo it starts the demo instead
# (scripts/run-demo.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [[ "${1:-}" == "--demo" ]]; then
    exec "$root/scripts/run-demo.sh"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$root/build/kiv" "$@"
fi

shot="$root/build/kiv-main-window.png"
echo "No display found: rendering the main window under Xvfb instead."
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QUICK_BACKEND=rhi \
    "$root/build/kiv" --screenshot "$shot" --size 360x480 >/dev/null
echo "Main window rendered to: $shot"
echo "To start the client on a desktop, run: $root/build/kiv"
