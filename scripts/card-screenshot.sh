#!/bin/sh
# Opens the saved menu of the demo bases, asks for the calculation card of its first dish
# and takes a picture of LibreOffice Calc showing it: docs/calc-card.png. Needs xvfb, xauth,
# matchbox-window-manager, xdotool and imagemagick (not installed by set-up). Run from the
# project folder after `make demo` and once scripts/menu-screenshot.sh (the window maximised).
set -eu
. "$(dirname "$0")/screenshot-session.sh"
session F5 '
    xdotool key alt+Cyrillic_ze; sleep 2
    xdotool mousemove 740 71 click 1; xdotool key asterisk; sleep 0.5
    xdotool key Down Down; sleep 0.3
    xdotool key Menu; sleep 0.7
    xdotool key Down Down Down Down Right Return; sleep 25
    import -window root /tmp/trapezar-card.png'
convert /tmp/trapezar-card.png -crop 1280x620+0+0 docs/calc-card.png
echo docs/calc-card.png
