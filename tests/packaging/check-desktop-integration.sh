#!/usr/bin/env bash
# Installs the desktop integration of a configured build into a scratch folder and checks it:
# the launcher passes desktop-file-validate and starts the installed executable, the MIME type
# parses. Usage: check-desktop-integration.sh <cmake> <build dir> <data dir> <executable>
# Exits 77 (skipped) without desktop-file-validate or xmllint.
set -euo pipefail
cmake=$1 build=$2 data=$3 executable=$4

for tool in desktop-file-validate xmllint; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build" --component desktop-integration >/dev/null

desktop=$root$data/applications/nl.tamwick.Vok.desktop
mime=$root$data/mime/packages/nl.tamwick.Vok.xml
icon=$root$data/icons/hicolor/scalable/apps/nl.tamwick.Vok.svg
for file in "$desktop" "$mime" "$icon"; do
    [ -f "$file" ] || { echo "FAIL: not installed: ${file#"$root"}"; exit 1; }
done

desktop-file-validate "$desktop"
exec_line=$(grep '^Exec=' "$desktop")
case "$executable" in
*" "*) want="Exec=\"$executable\" %F" ;;
*) want="Exec=$executable %F" ;;
esac
[ "$exec_line" = "$want" ] || { echo "FAIL: $exec_line, expected $want"; exit 1; }
grep -qx 'MimeType=application/x-vok;' "$desktop" || { echo "FAIL: no MimeType"; exit 1; }

xmllint --noout "$mime" "$icon"
type=$(xmllint --xpath 'string(/*[local-name()="mime-info"]/*[local-name()="mime-type"]/@type)' "$mime")
glob=$(xmllint --xpath 'string(//*[local-name()="glob"]/@pattern)' "$mime")
[ "$type" = application/x-vok ] && [ "$glob" = '*.vok' ] ||
    { echo "FAIL: MIME type $type with glob $glob"; exit 1; }
echo "desktop integration installs and validates"
