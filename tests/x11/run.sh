#!/bin/sh
# Runs one module of user-path tests on a session bus of its own, where the accessibility
# bus lives. $1: the folder of the built programs; $2: the test module.
set -e
cd "$(dirname "$0")"
export TRAPEZAR_TOOLS="$1"
exec dbus-run-session -- /usr/bin/python3 -m unittest -v "$2"
