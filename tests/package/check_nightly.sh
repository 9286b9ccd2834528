#!/bin/sh
# Runs the README's nightly recipe (its script under "The daily run", with
# /srv moved into a scratch directory) on the demo board, three nights in a
# row: a normal run replaces the bulletin; a missing history and a mistyped
# log name each leave the bulletin as it was, and say why on standard error,
# which cron mails.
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
grep -q '^xfrate ' "$work/xfrate-nightly" || fail "no nightly script found in $readme"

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

night || fail "the normal night ended with status $?: $(cat "$work/err")"
[ -s "$work/err" ] && fail "the normal night said: $(cat "$work/err")"
grep -q 'Ratings for Node(s) 1 2 3' "$bulletin" || fail "the bulletin was not replaced by the report"
cp "$bulletin" "$work/good"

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

echo "nightly recipe checked: a normal night replaces the bulletin; a missing history and a mistyped log keep it and say so on standard error"
