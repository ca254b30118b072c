#!/bin/sh
# Runs one module of user-path tests on a session bus of its own, where the accessibility
# bus lives; each run keeps its runtime folder (the accessibility bus's socket) to itself.
# $1: the folder of the built programs; $2: the test module.
set -e
cd "$(dirname "$0")"
export TRAPEZAR_TOOLS="$1"
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
dbus-run-session -- /usr/bin/python3 -m unittest -v "$2"
