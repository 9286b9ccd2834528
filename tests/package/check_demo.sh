#!/bin/sh
# Runs the demo (examples/run-demo.sh) with the given tools and checks what it
# leaves behind: both report boxes and the history after the second run of
# the first board, and the report box and history of the second board (the
# one with its own speed columns), byte for byte against the expected files,
# so the demo shows what the README says it shows; both histories also
# against the best rates that bench/best_rates.awk (mawk or gawk) computes
# from the same logs, since the expected files are the tools' own output and
# would copy a fault of theirs; given the README, also that its copies of
# the first board's second report and of the second board's box are the ones
# the tools print.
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

# UTF-8 whatever the test's locale, so the boxes compare as the README shows them.
status=0
TMPDIR=$work XFRATE_CHARSET=utf-8 sh "$run_demo" "$xfrate" "$xfsetup" >"$work/demo.out" 2>&1 || status=$?
cat "$work/demo.out"
[ "$status" -eq 0 ] || fail "run-demo.sh ended with exit status $status"

set -- "$work"/xfrate-demo.*
[ $# -eq 1 ] && [ -d "$1" ] || fail "run-demo.sh left no single scratch directory in $work"
scratch=$1
grep -q "left in $scratch" "$work/demo.out" || fail "run-demo.sh did not print the scratch directory"

for file in XFRATE.DAT setup.txt report-1.txt report-2.txt telnet-setup.txt telnet-report.txt telnet-board/XFRATE.DAT; do
  [ -f "$scratch/$file" ] || fail "$file missing in the scratch directory"
done

# The box: from its top rule to its bottom rule.
box() {
  sed -n '/^┌/,/^╘/p' "$1"
}
for run in 1 2; do
  box "$scratch/report-$run.txt" >"$work/box-$run.txt"
  if ! cmp -s "$work/box-$run.txt" "$expected/demo-box-$run.txt"; then
    diff "$expected/demo-box-$run.txt" "$work/box-$run.txt"
    fail "report box of run $run differs from $expected/demo-box-$run.txt"
  fi
done
box "$scratch/telnet-report.txt" >"$work/telnet-box.txt"
if ! cmp -s "$work/telnet-box.txt" "$expected/telnet-box.txt"; then
  diff "$expected/telnet-box.txt" "$work/telnet-box.txt"
  fail "report box of the second board differs from $expected/telnet-box.txt"
fi
if ! cmp -s "$scratch/XFRATE.DAT" "$expected/demo-XFRATE.DAT"; then
  diff "$expected/demo-XFRATE.DAT" "$scratch/XFRATE.DAT"
  fail "XFRATE.DAT after the second run differs from $expected/demo-XFRATE.DAT"
fi
if ! cmp -s "$scratch/telnet-board/XFRATE.DAT" "$expected/telnet-XFRATE.DAT"; then
  diff "$expected/telnet-XFRATE.DAT" "$scratch/telnet-board/XFRATE.DAT"
  fail "XFRATE.DAT of the second board differs from $expected/telnet-XFRATE.DAT"
fi
grep -q "^Z = Zmodem batch (external)" "$scratch/report-2.txt" || fail "no protocol legend in report-2.txt"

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
if ! cmp -s "$oracle/day-2.dat" "$scratch/XFRATE.DAT"; then
  diff "$oracle/day-2.dat" "$scratch/XFRATE.DAT"
  fail "XFRATE.DAT after the second run differs from the best rates of bench/best_rates.awk (above, first)"
fi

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
if ! cmp -s "$telnet/oracle.dat" "$scratch/telnet-board/XFRATE.DAT"; then
  diff "$telnet/oracle.dat" "$scratch/telnet-board/XFRATE.DAT"
  fail "XFRATE.DAT of the second board differs from the best rates of bench/best_rates.awk (above, first)"
fi

# The README's report: the text block after "The second demo run". Trailing
# blanks don't count, since editors strip them.
if [ -n "$readme" ]; then
  awk '/^The second demo run/ { found = 1; next }
       found && /^```text$/ { inside = 1; next }
       inside && /^```$/ { exit }
       inside { print }' "$readme" | sed 's/ *$//' >"$work/readme-report.txt"
  sed 's/ *$//' "$scratch/report-2.txt" >"$work/report-2.txt"
  if ! cmp -s "$work/readme-report.txt" "$work/report-2.txt"; then
    diff "$work/readme-report.txt" "$work/report-2.txt"
    fail "the report in $readme is not the demo's second report (report-2.txt, above)"
  fi
  # And the box of the second board, after "The demo's second board".
  awk '/^The demo.s second board/ { found = 1; next }
       found && /^```text$/ { inside = 1; next }
       inside && /^```$/ { exit }
       inside { print }' "$readme" | sed 's/ *$//' >"$work/readme-telnet-box.txt"
  sed 's/ *$//' "$work/telnet-box.txt" >"$work/telnet-box-trimmed.txt"
  if ! cmp -s "$work/readme-telnet-box.txt" "$work/telnet-box-trimmed.txt"; then
    diff "$work/readme-telnet-box.txt" "$work/telnet-box-trimmed.txt"
    fail "the second board's box in $readme is not the one the tools print (above)"
  fi
fi
echo "demo checked: the three report boxes and both XFRATE.DAT as expected, best rates as $(basename "$awk") rates them${readme:+, README report current}"
