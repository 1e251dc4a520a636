#!/bin/sh
# Runs a program against a real Secret Service: a private session bus and a keyring daemon whose keyrings
# live in a throw-away home, so the user's own keyrings are never touched.
set -e
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home"
dbus-run-session -- sh -c 'printf kiv-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
