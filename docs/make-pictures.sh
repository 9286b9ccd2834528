#!/bin/sh
# Makes the pictures of the README's "Colour and the web": docs/bulletin.png,
# the demo board's second report as a bulletin in ANSI colour on an 80-column
# terminal, and docs/page.png, its web page, both drawn by headless Chromium
# (chromium-headless-shell, or chromium). The terminal is an HTML rendering
# of the bulletin: code page 437 to UTF-8, each SGR code a span in the CGA
# palette. The page is made at a fixed SOURCE_DATE_EPOCH, so the pictures
# change only when the report does.
#   docs/make-pictures.sh [BUILD_DIR]     (default build/dev)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=$(cd "${1:-$source_dir/build/dev}" && pwd)
browser=$(command -v chromium-headless-shell || command -v chromium) || {
  echo "make-pictures.sh: no Chromium (apt-get install chromium-headless-shell)" >&2
  exit 1
}
headless=
case $browser in *headless-shell) ;; *) headless=--headless ;; esac
sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox

work=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$source_dir/examples/board/." "$work/"
chmod -R u+w "$work"
cd "$work"
XFRATE_DRIVE_C=$work/drive-c
SOURCE_DATE_EPOCH=1746316800
export XFRATE_DRIVE_C SOURCE_DATE_EPOCH
printf 'Y\n05-06-91\nY\n' | "$build/xfsetup/xfsetup" >/dev/null
"$build/xfrate/xfrate" -q
cp "$source_dir"/examples/next-day/CALLER* drive-c/BBS/MAIN/
"$build/xfrate/xfrate" -q --colour ansi --bulletin XFRATE.ANS --html xfrate.html

# The bulletin as a terminal shows it.
{
  cat <<'HEAD'
<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{margin:0;background:#000}
pre{margin:0;padding:8px;color:#aaa;font:15px/18px "DejaVu Sans Mono",monospace}
.n0{color:#000}.n1{color:#a00}.n2{color:#0a0}.n3{color:#a50}.n4{color:#00a}.n5{color:#a0a}.n6{color:#0aa}.n7{color:#aaa}
.h0{color:#555}.h1{color:#f55}.h2{color:#5f5}.h3{color:#ff5}.h4{color:#55f}.h5{color:#f5f}.h6{color:#5ff}.h7{color:#fff}
</style></head><body><pre>
HEAD
  iconv -f CP437 -t UTF-8 <XFRATE.ANS | tr -d '\r' |
    sed -e 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' \
      -e 's/\x1b\[0;1;3\([0-7]\)m/<span class="h\1">/g; s/\x1b\[0;3\([0-7]\)m/<span class="n\1">/g' \
      -e 's/\x1b\[0m/<\/span>/g'
  echo '</pre></body></html>'
} >terminal.html
grep -q "$(printf '\033')" terminal.html && { echo "make-pictures.sh: a code left unrendered" >&2; exit 1; }

shoot() {
  rm -rf profile
  "$browser" $headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" --hide-scrollbars \
    --host-resolver-rules="MAP * ~NOTFOUND" --window-size="$2" --screenshot="$3" "file://$work/$1" 2>/dev/null
}
lines=$(tr -d '\r' <XFRATE.ANS | wc -l)
shoot terminal.html "740,$((lines * 18 + 16))" "$here/bulletin.png"
shoot xfrate.html 1000,900 "$here/page.png"
echo "make-pictures.sh: wrote $here/bulletin.png and $here/page.png"
