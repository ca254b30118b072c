#!/bin/sh
# Opens the product window on the demo bases at Говядина (prices, markup rules and
# processing variants) and takes a picture: docs/product-window.png. Needs xvfb, xauth,
# matchbox-window-manager, xdotool and imagemagick. Run from the project folder after
# `make demo`; the window is made large once (the first run) and kept so.
set -eu
bases="${XDG_DATA_HOME:-$HOME/.local/share}/Трапезар/TP_Bases"
program="$(pwd)/build/bin/trapezar"
session() {
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
        matchbox-window-manager -use_titlebar no & sleep 1
        '$program' '/DIR:$bases' & sleep 3
        xdotool key F2; sleep 1.5
        $1"
}
session 'xdotool mousemove 341 30 click 1; sleep 1' >/dev/null 2>&1 || true
session 'for i in 1 2 3 4 5; do xdotool mousemove 96 63 click 1; sleep 0.4; done; sleep 1
         import -window root /tmp/trapezar-products.png' >/dev/null 2>&1 || true
convert /tmp/trapezar-products.png -crop 1280x790+0+0 docs/product-window.png
echo docs/product-window.png
