#!/bin/sh
# Runs the tools on the three demo boards in a scratch directory and leaves it
# there.
#
#   run-demo.sh [XFRATE [XFSETUP]]
#
# XFRATE and XFSETUP are the programs to run (default: the ones on PATH).
# The scratch directory holds the first board as a sysop would lay it out on
# Linux: XFRATE.CFG and XFRATE.DAT in the directory where xfrate runs, and
# drive-c/, the directory that the board's DOS side sees as drive C: (the
# configuration names the host's files as C:\BBS\MAIN\...). The second board,
# one of today that runs under a PC emulator and names its own speed columns
# in XFRATE.SPD, is laid out the same way in its subdirectory telnet-board/.
# The third, in modern-board/, is a board of the modern host, reached by
# telnet: XFRATE.CFG names its protocol file and its transfer log by paths
# relative to the directory xfrate runs in.
set -eu

xfrate=${1:-xfrate}
xfsetup=${2:-xfsetup}
here=$(cd "$(dirname "$0")" && pwd)
first_log_date=05-06-91   # the first logon in board/drive-c/BBS/MAIN/CALLER*
telnet_log_date=02-10-25  # and in telnet-board/drive-c/PCB/CALLER*
modern_log_date=09-01-26  # the first transfer in modern-board/bbs/transfer.log

for tool in "$xfrate" "$xfsetup"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run-demo.sh: $tool not found" >&2
    exit 1
  fi
done
# Absolute, since the tools run in the scratch directory.
case $xfrate in */*) xfrate=$(cd "$(dirname "$xfrate")" && pwd)/$(basename "$xfrate") ;; esac
case $xfsetup in */*) xfsetup=$(cd "$(dirname "$xfsetup")" && pwd)/$(basename "$xfsetup") ;; esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-demo.XXXXXX")
cp -R "$here/board/." "$scratch/"
chmod -R u+w "$scratch"
cd "$scratch"
XFRATE_DRIVE_C=$scratch/drive-c
export XFRATE_DRIVE_C

say() {
  printf '\n=== %s\n' "$*"
}

# The tools clear the screen when they write to a terminal; writing to files
# keeps all three screens readable one after the other, and leaves them in
# the scratch directory.
run() {
  output=$1
  shift
  status=0
  "$@" >"$output" || status=$?
  cat "$output"
  if [ "$status" -ne 0 ]; then
    echo "run-demo.sh: $(basename "$1") ended with exit status $status" >&2
    exit "$status"
  fi
}

say "Demo board copied to $scratch"
echo "    XFRATE.CFG names the protocol file and the three nodes' caller logs:"
tr -d '\r' <XFRATE.CFG | sed 's/^/      /'
echo "    XFRATE_DRIVE_C=$XFRATE_DRIVE_C"

charmap=$(locale charmap 2>/dev/null || echo unknown)
if [ -z "${XFRATE_CHARSET:-}" ] && [ "$charmap" != UTF-8 ]; then
  echo "    (Your locale's character set is $charmap, so the tools write code"
  echo "    page 437. For box drawing on a UTF-8 terminal, set XFRATE_CHARSET=utf-8.)"
fi

say "xfsetup creates XFRATE.DAT; answers from a pipe: Y, $first_log_date, Y"
printf 'Y\n%s\nY\n' "$first_log_date" >setup-answers.txt
run setup.txt "$xfsetup" <setup-answers.txt
if [ ! -f XFRATE.DAT ]; then
  echo "run-demo.sh: xfsetup wrote no XFRATE.DAT" >&2
  exit 1
fi

say "xfrate, first run: the day's logs of nodes 1 to 3"
run report-1.txt "$xfrate"

say "The next day: the board's nightly event has started new caller logs"
cp "$here"/next-day/CALLER* drive-c/BBS/MAIN/
chmod u+w drive-c/BBS/MAIN/CALLER*
echo "    (copied from examples/next-day). Best rates from the first run stay;"
echo "    new bests replace them, and the report now runs to the new day."

say "xfrate, second run, with the bulletin in colour for the callers and the web page"
echo "    --colour atx --bulletin XFRATE.BLT --html xfrate.html: the screen stays plain"
echo "    (it is a file here); XFRATE.BLT has @X colour codes, xfrate.html is the page."
run report-2.txt "$xfrate" --colour atx --bulletin XFRATE.BLT --html xfrate.html

say "A board of today: the PC emulator's modem connects every caller at 57600"
cp -R "$here/telnet-board" telnet-board
chmod -R u+w telnet-board
cd telnet-board
XFRATE_DRIVE_C=$scratch/telnet-board/drive-c
echo "    Node 1 reaches its callers through the emulator's modem, which logs (57600);"
echo "    node 2 is a V.34 modem: (28800E), (33600E), now and then (14400E)."
echo "    XFRATE.SPD in telnet-board/ names the board's columns, a speed and its cap a line:"
tr -d '\r' <XFRATE.SPD | sed 's/^/      /'
echo "    XFRATE_DRIVE_C=$XFRATE_DRIVE_C"

say "xfsetup creates its XFRATE.DAT, which records the columns; answers: Y, $telnet_log_date, Y"
printf 'Y\n%s\nY\n' "$telnet_log_date" >setup-answers.txt
run ../telnet-setup.txt "$xfsetup" <setup-answers.txt

say "xfrate on the board of today"
run ../telnet-report.txt "$xfrate"
cd ..

say "A board of the modern host: its callers come by telnet, with no modem speed"
cp -R "$here/modern-board" modern-board
chmod -R u+w modern-board
cd modern-board
unset XFRATE_DRIVE_C
echo "    The host logs each file sent or received whole in bbs/transfer.log, which"
echo "    XFRATE.CFG names where a caller log goes:"
tr -d '\r' <XFRATE.CFG | sed 's/^/      /'
echo "    Its lines carry no speed; the letters-only label in XFRATE.SPD names the"
echo "    column they count at:"
tr -d '\r' <XFRATE.SPD | sed 's/^/      /'

say "xfsetup creates its XFRATE.DAT; answers: Y, $modern_log_date, Y"
printf 'Y\n%s\nY\n' "$modern_log_date" >setup-answers.txt
run ../modern-setup.txt "$xfsetup" <setup-answers.txt

say "xfrate on the modern host's board"
run ../modern-report.txt "$xfrate"
cd ..

say "Done. The demo boards are left in $scratch"
echo "    XFRATE.DAT holds the first board's best rates; setup.txt, report-1.txt"
echo "    and report-2.txt hold its screens above, XFRATE.BLT its bulletin in"
echo "    colour and xfrate.html its web page; telnet-setup.txt and"
echo "    telnet-report.txt the second board's, whose files are in telnet-board/,"
echo "    modern-setup.txt and modern-report.txt the third's, in modern-board/."
echo "    Remove the directory when done."
