#!/bin/sh
# The web page (--html) in a real browser: headless Chromium loads the page
# of the demo board, with a protocol description that holds markup, from
# its file. Its DOM must hold the numbers of XFRATE.DAT in the same cells,
# the description as text (no script element), and no request may leave
# the file: the browser's network log shows none but file:// (a control
# page with an outside image shows that the log would catch one). The
# screenshot is kept as ARTIFACTS/page.png. Skipped (77) without Chromium.
#   page_in_browser.sh XFRATE XFSETUP BOARD ARTIFACTS
set -u
xfrate=$1
xfsetup=$2
board=$3
artifacts=$4

# The headless shell needs no sandbox helper and makes no requests of its
# own; the full browser asks its update and account servers, which the
# resolver rule below refuses, so they are told apart by their hosts.
browser=$(command -v chromium-headless-shell || command -v chromium || true)
if [ -z "$browser" ]; then
  echo "SKIP: no Chromium to load the page in (apt-get install chromium-headless-shell)"
  exit 77
fi
headless=
case $browser in *headless-shell) ;; *) headless=--headless ;; esac
# A sandbox can't be had as root.
sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox

work=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-browser.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Runs the browser on FILE with the network log in LOG, then ARGUMENTS.
browse() {
  file=$1
  log=$2
  shift 2
  rm -rf "$work/profile"
  "$browser" $headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" \
    --host-resolver-rules="MAP * ~NOTFOUND" --log-net-log="$log" "$@" "file://$file" 2>>"$work/browser.err"
}

# The URLs a network log asked for, but the full browser's own.
requests() {
  grep -o '"url":"[^"]*"' "$1" | sed 's/^"url":"//; s/"$//' |
    grep -v -E '^https?://(update\.googleapis\.com|accounts\.google\.com|clients2\.google\.com)/' | sort -u
}

cp -R "$board/." "$work/"
chmod -R u+w "$work"
cd "$work" || exit 1
XFRATE_DRIVE_C=$work/drive-c
SOURCE_DATE_EPOCH=1746316800
export XFRATE_DRIVE_C SOURCE_DATE_EPOCH
printf 'Q,D,1024,<script>document.title="pwned"</script> & <b>Q</b>modem,N,N,N\r\n' \
  >>drive-c/BBS/MAIN/PROTOCOL.LST
printf 'Y\n05-06-91\nY\n' | "$xfsetup" >/dev/null || fail "xfsetup failed"
"$xfrate" -q --html "$work/page.html" || fail "xfrate failed"
[ -f page.html ] || fail "no page written"

browse "$work/page.html" "$work/netlog.json" --dump-dom >"$work/dom.html" || fail "the browser failed: $(cat browser.err)"
grep -q '</html>' dom.html || fail "no DOM dumped: $(cat browser.err)"

# The heads, then each row's letter and its nine cells, as the DOM has them.
heads=$(sed -n 's/.*<thead>\(.*\)<\/thead>.*/\1/p' dom.html | sed 's/<th scope="col">\([^<]*\)<\/th>/\1 /g; s/<[^>]*>//g')
[ "$heads" = "LETTER 300 1200 1200E 2400 2400E 4800E 9600E 19200E 38400E " ] || fail "column heads: $heads"
sed -n 's/^<tr><th scope="row">\([A-Z]\)<\/th>\(.*\)<\/tr>$/\1\2/p' dom.html |
  sed 's/<strong>(\([0-9]*\))<\/strong>/\1/g; s/<td>\([0-9]*\)<\/td>/ \1;/g' >rows.txt
[ -s rows.txt ] || fail "no rows in the DOM"
# XFRATE.DAT's rows A to Z against the DOM's: every cell the same number,
# blank for 0, and a row the DOM leaves out all zeros.
tr -d '\r' <XFRATE.DAT | awk -v rows=rows.txt '
  BEGIN {
    while ((getline line <rows) > 0) {
      letter = substr(line, 1, 1)
      n = split(substr(line, 2), cell, ";")
      if (n != 10) { print "row " letter ": " n - 1 " cells"; bad = 1 }
      for (c = 1; c <= 9; c++) { sub(/^ /, "", cell[c]); dom[letter, c] = cell[c] }
      shown[letter] = 1
    }
  }
  NR <= 26 {
    letter = sprintf("%c", 64 + NR)
    for (c = 1; c <= 9; c++) {
      want = $c == 0 ? "" : $c + 0
      if (!(letter in shown)) { if ($c != 0) { print letter c ": " $c " not shown"; bad = 1 } }
      else if (dom[letter, c] != want "") { print letter c ": DOM " dom[letter, c] ", XFRATE.DAT " $c; bad = 1 }
    }
  }
  END { exit bad }' || fail "the DOM's cells differ from XFRATE.DAT"
echo "ok: $(wc -l <rows.txt) rows of nine cells as XFRATE.DAT holds them"

grep -q '<dt>Q</dt><dd>&lt;script&gt;document.title="pwned"&lt;/script&gt; &amp; &lt;b&gt;Q&lt;/b&gt;modem</dd>' dom.html ||
  fail "the description is not shown as text"
if grep -q -i -e '<script' -e '<b>' dom.html; then fail "markup from the protocol file became elements"; fi
grep -q '<title>PCBoard  File Transfer' dom.html || fail "the title changed"
echo "ok: the description with markup in it is text"

if grep -E -q -i '(src|href|action|xmlns)=|url\(|@import' page.html; then fail "the page names something elsewhere"; fi
outside=$(requests netlog.json | grep -v '^file://')
[ -z "$outside" ] || fail "requests left the file: $outside"
# The log does show a request that leaves: a control page with an image.
printf '<!DOCTYPE html><img src="http://images.example.invalid/logo.png">\n' >control.html
browse "$work/control.html" "$work/control.json" --dump-dom >/dev/null
requests control.json | grep -q '^http://images.example.invalid/' || fail "the network log shows no request at all"
echo "ok: no request left the file"

mkdir -p "$artifacts" || fail "can't make $artifacts"
browse "$work/page.html" "$work/shot.json" --window-size=1000,1150 --hide-scrollbars \
  --screenshot="$artifacts/page.png" >/dev/null
[ -s "$artifacts/page.png" ] || fail "no screenshot: $(cat browser.err)"
echo "ok: screenshot in $artifacts/page.png"
