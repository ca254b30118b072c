#!/bin/sh
# Composes a menu on the demo bases by keyboard, as a user would, and takes a picture of
# the screen: docs/menu-window.png. Needs xvfb, xauth, matchbox-window-manager, xdotool and
# imagemagick (not installed by set-up). Run from the project folder after `make demo`.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
# Once maximised, the window opens maximised from then on.
session F5 'xdotool mousemove 341 30 click 1; sleep 1'
session F5 '
    xdotool mousemove 60 95 click 1; sleep 0.5
    add() {
        xdotool key Home Escape; xdotool type --delay 100 "$1"
        xdotool key Right Escape; xdotool type --delay 100 "$2"
        xdotool key Return ctrl+a BackSpace
        [ -n "$3" ] && xdotool type "$3"
        xdotool key Return; sleep 0.7
        # A dish with lines without a price is warned about: the box is read and closed.
        [ -n "$4" ] && { xdotool key Return; sleep 0.5; }
        return 0
    }
    add сбор борщ "" warned; add сбор котл 150; add сбор пюр ""; add фир сырн "" warned; add сбор комп ""
    xdotool mousemove 585 93 click 1; xdotool key asterisk; sleep 1
    import -window root /tmp/trapezar-menu.png'
convert /tmp/trapezar-menu.png -crop 1000x660+0+0 docs/menu-window.png
echo docs/menu-window.png
