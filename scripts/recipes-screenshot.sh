#!/bin/sh
# Opens the recipe window (F7) on the demo bases at its first dish and takes its picture:
# docs/recipes-window.png. Needs xvfb, xauth, matchbox-window-manager, xdotool and
# imagemagick. Run from the project folder after `make demo`.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
session F7 'xdotool mousemove 24 62 click 1; sleep 0.5; xdotool mousemove 120 80 click 1; sleep 1
            import -window root /tmp/trapezar-recipes.png'
convert /tmp/trapezar-recipes.png -crop 1000x640+0+0 docs/recipes-window.png
echo docs/recipes-window.png
