#!/bin/sh
# Runs the demo (examples/run-demo.sh) with the given tools and checks what it
# leaves behind: both report boxes and the history after the second run, byte
# for byte against the expected files, so the demo shows what the README says
# it shows; given the README, also that its copy of the second report is the
# one the tools print.
#   check_demo.sh RUN_DEMO XFRATE XFSETUP EXPECTED_DIR [README]
set -u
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

for file in XFRATE.DAT setup.txt report-1.txt report-2.txt; do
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
if ! cmp -s "$scratch/XFRATE.DAT" "$expected/demo-XFRATE.DAT"; then
  diff "$expected/demo-XFRATE.DAT" "$scratch/XFRATE.DAT"
  fail "XFRATE.DAT after the second run differs from $expected/demo-XFRATE.DAT"
fi
grep -q "^Z = Zmodem batch (external)" "$scratch/report-2.txt" || fail "no protocol legend in report-2.txt"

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
fi
echo "demo checked: both report boxes and XFRATE.DAT as expected${readme:+, README report current}"
