#!/bin/sh
# Opens the supply window (F4) on the demo bases, types one line of a delivery note and
# takes its picture: docs/supply-window.png. Needs xvfb, xauth, matchbox-window-manager,
# xdotool and imagemagick. Run from the project folder after `make demo`.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
session F4 'sleep 0.5; xdotool type --delay 150 "Карт"; sleep 1; xdotool key Down Return; sleep 0.5
            xdotool key Right; xdotool type 40; xdotool key Return Right Right; xdotool type 55,5; xdotool key Return; sleep 0.5
            import -window root /tmp/trapezar-supply.png'
convert /tmp/trapezar-supply.png -crop 770x450+0+0 docs/supply-window.png
echo docs/supply-window.png
