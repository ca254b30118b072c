#!/bin/sh
# Makes the spreadsheet templates calc.xlt, menucalc.xlt, school.xlt, op1.xlt, tk.xlt, ttk.xlt, req.xlt, tm.xlt, kp.xlt and check.xlt from their flat-ODS sources
# in templates/ into the folder given, where they are missing. Needs LibreOffice.
set -eu
target="$1"
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$target"
missing=""
for t in calc menucalc school op1 tk ttk req tm kp check; do
    [ -f "$target/$t.xlt" ] || missing="$missing $here/templates/$t.fods"
done
[ -n "$missing" ] || exit 0
if ! command -v soffice >/dev/null 2>&1; then
    echo "LibreOffice is not installed: no templates made in $target" >&2
    exit 0
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
# shellcheck disable=SC2086
soffice --headless "-env:UserInstallation=file://$profile" --convert-to 'xlt:MS Excel 97 Vorlage/Template' \
    --outdir "$target" $missing >/dev/null 2>&1
for t in calc menucalc school op1 tk ttk req tm kp check; do
    [ -f "$target/$t.xlt" ] || { echo "could not make $target/$t.xlt" >&2; exit 1; }
done
