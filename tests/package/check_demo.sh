#!/bin/sh
# Runs the demo (examples/run-demo.sh) with the given tools and checks what it
# leaves behind: both report boxes and the history after the second run of
# the first board, and the report box and history of the second board (the
# one with its own speed columns) and of the third (the modern host's
# transfer log), byte for byte against the expected files,
# so the demo shows what the README says it shows; both histories also
# against the best rates that bench/best_rates.awk (mawk or gawk) computes
# from the same logs, since the expected files are the tools' own output and
# would copy a fault of theirs; given the README, also that its copies of
# the first board's second report and of the second board's box are the ones
# the tools print; and the second run's coloured bulletin and web page.
#   check_demo.sh RUN_DEMO XFRATE XFSETUP EXPECTED_DIR [README]
set -u
here=$(cd "$(dirname "$0")" && pwd)
run_demo=$1
xfrate=$2
xfsetup=$3
expected=$4
readme=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-check-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Fails with the differences and MESSAGE unless FIRST and SECOND are the same.
same() {
  if ! cmp -s "$1" "$2"; then
    diff "$1" "$2"
    fail "$3"
  fi
}

# UTF-8 whatever the test's locale, so the boxes compare as the README shows them.
status=0
TMPDIR=$work XFRATE_CHARSET=utf-8 sh "$run_demo" "$xfrate" "$xfsetup" >"$work/demo.out" 2>&1 || status=$?
cat "$work/demo.out"
[ "$status" -eq 0 ] || fail "run-demo.sh ended with exit status $status"

set -- "$work"/xfrate-demo.*
[ $# -eq 1 ] && [ -d "$1" ] || fail "run-demo.sh left no single scratch directory in $work"
scratch=$1
grep -q "left in $scratch" "$work/demo.out" || fail "run-demo.sh did not print the scratch directory"

for file in XFRATE.DAT setup.txt report-1.txt report-2.txt telnet-setup.txt telnet-report.txt telnet-board/XFRATE.DAT \
  modern-setup.txt modern-report.txt modern-board/XFRATE.DAT; do
  [ -f "$scratch/$file" ] || fail "$file missing in the scratch directory"
done

# The box: from its top rule to its bottom rule.
box() {
  sed -n '/^┌/,/^╘/p' "$1"
}
for run in 1 2; do
  box "$scratch/report-$run.txt" >"$work/box-$run.txt"
  same "$expected/demo-box-$run.txt" "$work/box-$run.txt" \
    "report box of run $run differs from $expected/demo-box-$run.txt"
done
box "$scratch/telnet-report.txt" >"$work/telnet-box.txt"
same "$expected/telnet-box.txt" "$work/telnet-box.txt" \
  "report box of the second board differs from $expected/telnet-box.txt"
box "$scratch/modern-report.txt" >"$work/modern-box.txt"
same "$expected/modern-box.txt" "$work/modern-box.txt" \
  "report box of the third board differs from $expected/modern-box.txt"
same "$expected/modern-XFRATE.DAT" "$scratch/modern-board/XFRATE.DAT" \
  "XFRATE.DAT of the third board differs from $expected/modern-XFRATE.DAT"
same "$expected/demo-XFRATE.DAT" "$scratch/XFRATE.DAT" \
  "XFRATE.DAT after the second run differs from $expected/demo-XFRATE.DAT"
same "$expected/telnet-XFRATE.DAT" "$scratch/telnet-board/XFRATE.DAT" \
  "XFRATE.DAT of the second board differs from $expected/telnet-XFRATE.DAT"
grep -q "^Z = Zmodem batch (external)" "$scratch/report-2.txt" || fail "no protocol legend in report-2.txt"

# The second run's bulletin in colour is, without its @X codes, the screen
# it wrote beside it (in code page 437 with CR LF); and the page is one.
for file in XFRATE.BLT xfrate.html; do
  [ -s "$scratch/$file" ] || fail "the second run wrote no $file"
done
grep -q '@X0E' "$scratch/XFRATE.BLT" || fail "XFRATE.BLT has no @X colour codes"
sed 's/@X[0-9A-F][0-9A-F]//g' "$scratch/XFRATE.BLT" | iconv -f CP437 -t UTF-8 | tr -d '\r' >"$work/bulletin.txt"
same "$scratch/report-2.txt" "$work/bulletin.txt" "XFRATE.BLT without its colour codes is not the second report"
head -n 1 "$scratch/xfrate.html" | grep -q '^<!DOCTYPE html>$' || fail "xfrate.html is no web page"
grep -q '<td><strong>(2094)</strong></td>' "$scratch/xfrate.html" || fail "xfrate.html lacks the box's best rate"
echo "the demo's page: $(wc -c <"$scratch/xfrate.html") bytes, its coloured bulletin $(wc -c <"$scratch/XFRATE.BLT")"

# The awk program rates the demo as run-demo.sh runs it: the board's logs
# that XFRATE.CFG names (drive C: is the board's drive-c/) from a history of
# zeros, then the next day's logs copied over them, from the first day's rates.
awk=$(command -v mawk || command -v gawk) || fail "neither mawk nor gawk is installed: the best rates can't be checked"
best_rates=$here/../../bench/best_rates.awk
[ -f "$best_rates" ] || fail "no $best_rates"
examples=$(dirname "$run_demo")
oracle=$work/oracle
mkdir "$oracle"
cp -R "$examples/board/." "$oracle/"
chmod -R u+w "$oracle"
logs=$(tr -d '\r' <"$oracle/XFRATE.CFG" | sed '1d; s|^C:\\|drive-c/|; s|\\|/|g')
from_date=$(sed -n '27s/\r$//p' "$scratch/XFRATE.DAT")
# shellcheck disable=SC2086 # the configured paths hold no blanks
(cd "$oracle" && "$awk" -v fromdate="$from_date" -f "$best_rates" $logs >day-1.dat) ||
  fail "best_rates.awk failed on the first day's logs"
cp "$examples"/next-day/CALLER* "$oracle/drive-c/BBS/MAIN/"
# shellcheck disable=SC2086
(cd "$oracle" && "$awk" -v history=day-1.dat -f "$best_rates" $logs >day-2.dat) ||
  fail "best_rates.awk failed on the next day's logs"
same "$oracle/day-2.dat" "$scratch/XFRATE.DAT" \
  "XFRATE.DAT after the second run differs from the best rates of bench/best_rates.awk (above, first)"

# The second board from a history of zeros, with the speeds and caps of its
# XFRATE.SPD.
telnet=$work/telnet
mkdir "$telnet"
cp -R "$examples/telnet-board/." "$telnet/"
chmod -R u+w "$telnet"
logs=$(tr -d '\r' <"$telnet/XFRATE.CFG" | sed '1d; s|^C:\\|drive-c/|; s|\\|/|g')
speeds=$(tr -d '\r' <"$telnet/XFRATE.SPD" | sed '/^ *$/d' | tr ',\n' '  ')
from_date=$(sed -n '27s/\r$//p' "$scratch/telnet-board/XFRATE.DAT")
# shellcheck disable=SC2086
(cd "$telnet" && "$awk" -v speeds="$speeds" -v fromdate="$from_date" -f "$best_rates" $logs >oracle.dat) ||
  fail "best_rates.awk failed on the second board's logs"
same "$telnet/oracle.dat" "$scratch/telnet-board/XFRATE.DAT" \
  "XFRATE.DAT of the second board differs from the best rates of bench/best_rates.awk (above, first)"

# The README's copies: the text block after the paragraph that begins with
# "The second demo run" (the first board's second report), and after "The
# demo's second board" (that board's box). Trailing blanks don't count, since
# editors strip them.
readme_block() {
  awk -v start="$1" 'index($0, start) == 1 { found = 1; next }
       found && /^```text$/ { inside = 1; next }
       inside && /^```$/ { exit }
       inside { print }' "$readme" | sed 's/ *$//'
}
if [ -n "$readme" ]; then
  readme_block "The second demo run" >"$work/readme-report.txt"
  sed 's/ *$//' "$scratch/report-2.txt" >"$work/report-2.txt"
  same "$work/readme-report.txt" "$work/report-2.txt" \
    "the report in $readme is not the demo's second report (report-2.txt, above)"
  readme_block "The demo's second board" >"$work/readme-telnet-box.txt"
  sed 's/ *$//' "$work/telnet-box.txt" >"$work/telnet-box-trimmed.txt"
  same "$work/readme-telnet-box.txt" "$work/telnet-box-trimmed.txt" \
    "the second board's box in $readme is not the one the tools print (above)"
fi
echo "demo checked: the four report boxes and the three XFRATE.DAT as expected, best rates as $(basename "$awk") rates them${readme:+, README report current}"
