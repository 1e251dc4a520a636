#!/usr/bin/env bash
# The demo, once built (scripts/run.sh --demo builds first): the client in a throw-away folder against the
# bundled test service and the stand-in engine, so no real tunnel comes up and the user's own settings,
# log and key are never touched. With a display the user plays it; without one it is played through
# under Xvfb and the login, connected and settings screens are rendered to PNG files whose paths it
# prints. Whatever it started, and the folder, end with it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/tests/bin"
key="DEMX-2026"
for program in "$root/build/kiv" "$bin/test_service" "$bin/standin_engine" "$bin/demo_tour"; do
    [[ -x "$program" ]] || { echo "missing $program: build with the tests (scripts/build.sh)" >&2; exit 1; }
done

demo="$(mktemp -d "${TMPDIR:-/tmp}/kiv-demo.XXXXXX")"
service_pid=""
client_pid=""
cleanup() {
    set +e
    # The client stops its engine on the way out.
    [[ -n "$client_pid" ]] && kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
    [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    # An engine the client left behind (killed before it could stop it) goes too.
    for engine in "$demo"/state/engines/*; do
        [[ -f "$engine" ]] && kill "$(basename "$engine")" 2>/dev/null
    done
    rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The installation the client sees: the stand-in engine beside the program, found and ended the way the
# client handles a real engine on Linux.
mkdir -p "$demo/program" "$demo/state"
ln -s "$bin/standin_engine" "$demo/program/sing-box"
export KIV_DEMO="$demo" KIV_STANDIN_STATE="$demo/state"

coproc service { exec "$bin/test_service" "$root/tests/data/demo-service.json"; }
service_pid=$service_PID
# A copy of its output: a background job does not inherit the coprocess's own descriptors.
exec {service_out}<&"${service[0]}"
read -r -t 10 greeting <&"$service_out" || { echo "the test service did not start" >&2; exit 1; }
export KIV_SERVICE_URL="${greeting#listening on }"
# The requests it prints are of no interest; unread, they would fill the pipe.
cat <&"$service_out" >/dev/null &

echo "Demo: test service at $KIV_SERVICE_URL, stand-in engine, folder $demo (removed at exit)."
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    echo "Add the demo key $key, connect and disconnect; exit the client to end the demo."
    # In the background, so that a signal to this script is handled at once rather than after the client.
    "$root/build/kiv" &
    client_pid=$!
    wait "$client_pid" || true
    client_pid=""
    exit 0
fi

echo "No display found: playing the demo with the key $key under Xvfb."
shots="${KIV_DEMO_SHOTS:-$root/build/demo-screens}"
mkdir -p "$shots"
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QUICK_BACKEND=rhi \
    "$bin/demo_tour" "$key" "$shots" | sed 's/^/Rendered: /'
