#!/bin/sh
# Opens the suppliers window (F3) and the preferences (F6) on the demo bases and takes a
# picture of each: docs/suppliers-window.png, docs/preferences-window.png. Needs xvfb,
# xauth, matchbox-window-manager, xdotool and imagemagick. Run from the project folder
# after `make demo`.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
session F3 'import -window root /tmp/trapezar-suppliers.png'
session F6 'import -window root /tmp/trapezar-preferences.png'
convert /tmp/trapezar-suppliers.png -crop 580x400+0+0 docs/suppliers-window.png
convert /tmp/trapezar-preferences.png -crop 540x790+0+0 docs/preferences-window.png
echo docs/suppliers-window.png docs/preferences-window.png
