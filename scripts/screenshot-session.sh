# Sourced by the screenshot scripts: `session KEY COMMANDS` starts the program on the demo
# bases under Xvfb with a window manager, presses KEY to open a window, then runs the
# xdotool COMMANDS. Needs xvfb, xauth, matchbox-window-manager, xdotool and imagemagick.
bases="${XDG_DATA_HOME:-$HOME/.local/share}/Трапезар/TP_Bases"
program="$(pwd)/build/bin/trapezar"
session() {
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
        matchbox-window-manager -use_titlebar no & sleep 1
        '$program' '/DIR:$bases' & sleep 3
        xdotool key $1; sleep 1.5
        $2" >/dev/null 2>&1 || true
}
