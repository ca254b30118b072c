#!/bin/sh
# Opens the day's eaters from the menu window's popup on the demo bases and takes a picture:
# docs/eaters-window.png. Needs xvfb, xauth, matchbox-window-manager, xdotool and imagemagick.
# Run from the project folder after `make demo`.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
session F5 '
    xdotool mousemove 585 93 click 1; sleep 0.5
    xdotool key Menu; sleep 0.7
    xdotool key Cyrillic_de; sleep 1.5
    import -window root /tmp/trapezar-eaters.png'
convert /tmp/trapezar-eaters.png -crop 790x400+0+0 docs/eaters-window.png
echo docs/eaters-window.png
