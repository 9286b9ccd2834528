#!/bin/sh
# Runs the README's nightly recipe (its script under "The daily run", with
# /srv moved into a scratch directory) on the demo board, three nights in a
# row: a normal run replaces the bulletin with what a code page 437 run
# writes to a file, and writes nothing to standard output; a missing history
# and a mistyped log name each leave the bulletin as it was, and say why on
# standard error, which cron mails. The systemd service there (its working
# directory, environment and command; not its user) replaces the bulletin
# too; and the recipe with the bulletin in colour and the web page.
#   check_nightly.sh README XFRATE BOARD_DIR
set -u
readme=$1
xfrate=$2
board=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-check-nightly.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The first sh block after the heading of the daily run.
awk '/^## The daily run/ { found = 1; next }
     found && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" | sed "s|/srv/|$work/srv/|g" >"$work/xfrate-nightly"
grep -Eq '^(exec )?xfrate ' "$work/xfrate-nightly" || fail "no nightly script found in $readme"
grep -q '>' "$work/xfrate-nightly" && fail "the nightly script redirects: $(grep '>' "$work/xfrate-nightly")"
# The service of the first ini block there.
awk '/^## The daily run/ { found = 1; next }
     found && /^```ini$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" | sed "s|/srv/|$work/srv/|g" >"$work/xfrate-nightly.service"
unit() {
  sed -n "s/^$1=//p" "$work/xfrate-nightly.service" | head -n 1
}
[ -n "$(unit ExecStart)" ] || fail "no systemd service found in $readme"

# The board as the recipe expects it: xfrate's own directory, and drive C:.
home=$work/srv/bbs/xfrate
mkdir -p "$home" "$work/srv/bbs/drive-c/BBS/BULLETIN" "$work/bin"
cp -R "$board/drive-c/." "$work/srv/bbs/drive-c/"
cp "$board/XFRATE.CFG" "$home/"
zeros() {
  i=0
  while [ $i -lt 26 ]; do
    printf ' 0  0  0  0  0  0  0  0  0 \r\n'
    i=$((i + 1))
  done
  printf '05-06-91\r\n'
}
zeros >"$home/XFRATE.DAT"
ln -s "$(cd "$(dirname "$xfrate")" && pwd)/$(basename "$xfrate")" "$work/bin/xfrate"
bulletin=$work/srv/bbs/drive-c/BBS/BULLETIN/XFRATE.BLT
printf 'yesterday\r\n' >"$bulletin"

night() {
  env -i PATH="$work/bin:/usr/bin:/bin" LANG=C sh "$work/xfrate-nightly" >"$work/out" 2>"$work/err"
}

# What XFRATE_CHARSET=cp437 xfrate >FILE writes on the same board.
mkdir "$work/same-board"
cp "$home/XFRATE.CFG" "$home/XFRATE.DAT" "$work/same-board/"
(cd "$work/same-board" && env -i PATH="$work/bin:/usr/bin:/bin" LANG=C XFRATE_CHARSET=cp437 \
  XFRATE_DRIVE_C="$work/srv/bbs/drive-c" xfrate >"$work/expected") || fail "the board doesn't run"

night || fail "the normal night ended with status $?: $(cat "$work/err")"
[ -s "$work/err" ] && fail "the normal night said: $(cat "$work/err")"
[ -s "$work/out" ] && fail "the normal night wrote to standard output: $(cat "$work/out")"
cmp -s "$bulletin" "$work/expected" || fail "the bulletin is not the report as a code page 437 run writes it"
cp "$bulletin" "$work/good"

# The systemd service's night.
printf 'yesterday\r\n' >"$bulletin"
(cd "$(unit WorkingDirectory)" &&
  env -i PATH="$work/bin:/usr/bin:/bin" LANG=C "$(unit Environment)" \
    $(unit ExecStart | sed 's|^/usr/bin/xfrate |xfrate |') >"$work/out" 2>"$work/err") ||
  fail "the service's night ended with status $?: $(cat "$work/err")"
[ -s "$work/err" ] || [ -s "$work/out" ] && fail "the service's night said: $(cat "$work/out" "$work/err")"
grep -q 'Ratings for Node(s) 1 2 3' "$bulletin" || fail "the service's night did not replace the bulletin"
cp "$work/good" "$bulletin"

mv "$home/XFRATE.DAT" "$work/XFRATE.DAT.saved"
night && fail "a night without XFRATE.DAT ended with status 0"
grep -q '^xfrate: The XFRATE.DAT File was not found in current path' "$work/err" ||
  fail "no message on standard error without XFRATE.DAT: $(cat "$work/err")"
cmp -s "$bulletin" "$work/good" || fail "a night without XFRATE.DAT replaced the bulletin"
mv "$work/XFRATE.DAT.saved" "$home/XFRATE.DAT"

printf 'C:\\BBS\\MAIN\\PROTOCOL.LST\r\nC:\\BBS\\MAIN\\CALER1\r\n' >"$home/XFRATE.CFG"
cp "$home/XFRATE.DAT" "$work/history-before"
night && fail "a night with a mistyped log name ended with status 0"
grep -q "^xfrate: can't open caller log C:.BBS.MAIN.CALER1 at $work/srv/bbs/drive-c/BBS/MAIN/CALER1: File not found" \
  "$work/err" || fail "no message for the mistyped log: $(cat "$work/err")"
grep -q '^xfrate: no caller log could be opened' "$work/err" || fail "no word that nothing was read: $(cat "$work/err")"
cmp -s "$bulletin" "$work/good" || fail "a night with a mistyped log name replaced the bulletin"
cmp -s "$home/XFRATE.DAT" "$work/history-before" || fail "a night with a mistyped log name changed XFRATE.DAT"

# The script of "Colour and the web": the bulletin in colour, and the page
# in the board user's web directory (/home moved into the scratch directory
# too).
printf 'C:\\BBS\\MAIN\\PROTOCOL.LST\r\nC:\\BBS\\MAIN\\CALLER1\r\n' >"$home/XFRATE.CFG"
awk '/^## Colour and the web/ { found = 1; next }
     found && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" | sed "s|/srv/|$work/srv/|g; s|/home/|$work/home/|g" >"$work/xfrate-nightly"
grep -q -e '--html' "$work/xfrate-nightly" || fail "no script with --html under Colour and the web in $readme"
page=$(sed -n 's/.*--html \([^ ]*\).*/\1/p' "$work/xfrate-nightly")
mkdir -p "$(dirname "$page")"
night || fail "the coloured night ended with status $?: $(cat "$work/err")"
[ -s "$work/err" ] || [ -s "$work/out" ] && fail "the coloured night said: $(cat "$work/out" "$work/err")"
grep -q '@X0B' "$bulletin" || fail "the coloured night's bulletin has no @X codes"
grep -q '^<!DOCTYPE html>' "$page" || fail "the coloured night wrote no page in $page"

echo "nightly recipe checked: a normal night replaces the bulletin, as the systemd service does; a missing history and a mistyped log keep it and say so on standard error; the coloured night writes its bulletin and page"
