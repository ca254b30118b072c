#!/bin/sh
# Opens the product window on the demo bases at Говядина (prices, markup rules and
# processing variants) and takes a picture: docs/product-window.png. Needs xvfb, xauth,
# matchbox-window-manager, xdotool and imagemagick. Run from the project folder after
# `make demo`; the window is made large once (the first run) and kept so.
set -eu
. "$(dirname "$0")/screenshot-session.sh"
session F2 'xdotool mousemove 341 30 click 1; sleep 1'
session F2 'for i in 1 2 3 4 5; do xdotool mousemove 96 63 click 1; sleep 0.4; done; sleep 1
         import -window root /tmp/trapezar-products.png'
convert /tmp/trapezar-products.png -crop 1280x790+0+0 docs/product-window.png
echo docs/product-window.png
