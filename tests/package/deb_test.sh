#!/bin/sh
# The Debian package as CPack makes it: the program, its module, its shipped data and its
# desktop entry in place, and the packages it needs named (the libraries' own, found by
# dpkg-shlibdeps, and those no library names).
# $1: the build folder.
set -eu
build="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
    echo "dpkg-deb or dpkg-shlibdeps missing: run make setup" >&2
    exit 1
fi
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/*.deb)
fail=0
files=$(dpkg-deb -c "$deb")
for f in ./usr/bin/trapezar ./usr/bin/trapezar-cli ./usr/bin/trapezar-import ./usr/lib/trapezar/modules/libtrapezar_lo.so \
         ./usr/share/applications/org.trapezar.Trapezar.desktop ./usr/share/icons/hicolor/scalable/apps/trapezar.svg \
         ./usr/share/metainfo/org.trapezar.Trapezar.metainfo.xml ./usr/share/doc/trapezar/copyright \
         ./usr/share/doc/trapezar/changelog.gz ./usr/share/man/ru/man1/trapezar.1.gz ./usr/share/man/ru/man1/trapezar-cli.1.gz \
         ./usr/share/trapezar/demo/contents.json ./usr/share/trapezar/templates/calc.xlt ./usr/share/trapezar/templates/menucalc.xlt; do
    echo "$files" | grep -q " $f\$" || { echo "not in the package: $f" >&2; fail=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libsqlite3-0 libreoffice-calc qt6-translations-l10n; do
    echo "$depends" | grep -Eq "(^|, )$p( |,|\$)" || { echo "not among the dependencies: $p (have: $depends)" >&2; fail=1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = trapezar ] || { echo "package name" >&2; fail=1; }
# As Debian checks a package: no error, no warning (the one override says why).
if command -v lintian >/dev/null 2>&1; then
    lintian --allow-root --no-tag-display-limit "$deb" >"$out/lintian.log" 2>&1 || true
    if grep -E '^(E|W): ' "$out/lintian.log" >&2; then echo "lintian finds the above" >&2; fail=1; fi
else
    echo "lintian missing: run make setup" >&2; fail=1
fi
# The software centres' metadata, valid.
appstreamcli validate --no-net "$(dirname "$0")/../../data/desktop/org.trapezar.Trapezar.metainfo.xml" >"$out/appstream.log" 2>&1 ||
    { cat "$out/appstream.log" >&2; fail=1; }
exit $fail
