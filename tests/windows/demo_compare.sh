#!/bin/sh
# Runs the demo boards with the Linux tools and with the Windows tools under
# wine, side by side, and fails unless both leave the same: every screen
# (code page 437, written to a file as a bulletin would be), XFRATE.DAT after
# each run, the second run's coloured bulletin and web page, and XFRATE.BAK
# after a second setup, byte for byte, and the same
# exit status for every run.
#   demo_compare.sh LINUX_BUILD WINDOWS_BUILD
# LINUX_BUILD holds xfrate/xfrate and xfsetup/xfsetup, WINDOWS_BUILD
# xfrate/xfrate.exe and xfsetup/xfsetup.exe. Wine is $WINE64 (default: the
# wine64 loader of Debian's package) with the prefix $WINEPREFIX (default:
# WINDOWS_BUILD/wine, as the windows preset has it).
#
# Each board's drive C: is its copy's drive-c/, given to both by
# XFRATE_DRIVE_C as the demo does: a Linux path for one, the same directory
# through wine's drive Z: (the Linux root) for the other. Wine's own C: is
# the prefix's and can't be the board's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
examples=$source_dir/examples
linux_build=$(cd "$1" && pwd) || exit 2
windows_build=$(cd "$2" && pwd) || exit 2
wine64=${WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
WINEPREFIX=${WINEPREFIX:-$windows_build/wine}
export WINEPREFIX

work=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-demo-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

for program in "$linux_build/xfrate/xfrate" "$linux_build/xfsetup/xfsetup" "$windows_build/xfrate/xfrate.exe" \
  "$windows_build/xfsetup/xfsetup.exe"; do
  [ -f "$program" ] || fail "no $program"
done
[ -x "$wine64" ] || fail "no wine64 loader ($wine64)"

# The directory as a Windows program under wine names it.
windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

# run SIDE NAME PROGRAM [ARGUMENT...] <ANSWERS: runs a tool of SIDE (linux or
# windows) in the current directory, its screen into NAME.txt and its exit
# status into NAME.status.
run() {
  side=$1
  name=$2
  shift 2
  status=0
  if [ "$side" = windows ]; then
    "$source_dir/cmake/wine-run.sh" "$wine64" "$@" >"$name.txt" 2>"$name.err" || status=$?
  else
    "$@" >"$name.txt" 2>"$name.err" || status=$?
  fi
  echo "$status" >"$name.status"
}

# demo SIDE: both demo boards, as examples/run-demo.sh runs them, in
# $work/SIDE.
demo() {
  side=$1
  board=$work/$side
  mkdir "$board"
  cp -R "$examples/board/." "$board/"
  cp -R "$examples/telnet-board" "$board/telnet-board"
  cp -R "$examples/modern-board" "$board/modern-board"
  chmod -R u+w "$board"
  if [ "$side" = windows ]; then
    xfrate=$windows_build/xfrate/xfrate.exe
    xfsetup=$windows_build/xfsetup/xfsetup.exe
    drive_c=$(windows_path "$board/drive-c")
    telnet_drive_c=$(windows_path "$board/telnet-board/drive-c")
  else
    xfrate=$linux_build/xfrate/xfrate
    xfsetup=$linux_build/xfsetup/xfsetup
    drive_c=$board/drive-c
    telnet_drive_c=$board/telnet-board/drive-c
  fi
  (
    cd "$board" || exit 1
    XFRATE_CHARSET=cp437
    XFRATE_DRIVE_C=$drive_c
    export XFRATE_CHARSET XFRATE_DRIVE_C
    printf 'Y\n05-06-91\nY\n' | run "$side" setup "$xfsetup"
    run "$side" report-1 "$xfrate" </dev/null
    cp "$examples"/next-day/CALLER* drive-c/BBS/MAIN/
    chmod u+w drive-c/BBS/MAIN/CALLER*
    # With the coloured bulletin and the page, made at one fixed time.
    SOURCE_DATE_EPOCH=1746316800 run "$side" report-2 "$xfrate" --colour atx --bulletin XFRATE.BLT \
      --html XFRATE.HTM </dev/null
    # Set up again: the rated history is kept as XFRATE.BAK.
    cp XFRATE.DAT XFRATE.DAT.rated
    printf 'Y\n05-06-91\nY\n' | run "$side" setup-again "$xfsetup"
    cd telnet-board || exit 1
    XFRATE_DRIVE_C=$telnet_drive_c
    printf 'Y\n02-10-25\nY\n' | run "$side" setup "$xfsetup"
    run "$side" report "$xfrate" </dev/null
    # The modern host's board names its files relative to its directory.
    cd ../modern-board || exit 1
    unset XFRATE_DRIVE_C
    printf 'Y\n09-01-26\nY\n' | run "$side" setup "$xfsetup"
    run "$side" report "$xfrate" </dev/null
  )
}

demo linux
demo windows

compared=0
differ=0
for file in setup.txt setup.status report-1.txt report-1.status report-2.txt report-2.status XFRATE.BLT XFRATE.HTM \
  XFRATE.DAT.rated \
  setup-again.txt setup-again.status XFRATE.DAT XFRATE.BAK \
  telnet-board/setup.txt telnet-board/setup.status telnet-board/report.txt telnet-board/report.status \
  telnet-board/XFRATE.DAT telnet-board/XFRATE.BAK \
  modern-board/setup.txt modern-board/setup.status modern-board/report.txt modern-board/report.status \
  modern-board/XFRATE.DAT; do
  linux=$work/linux/$file
  windows=$work/windows/$file
  if [ ! -e "$linux" ] && [ ! -e "$windows" ]; then continue; fi
  compared=$((compared + 1))
  if ! cmp -s "$linux" "$windows"; then
    echo "differs: $file"
    diff "$linux" "$windows" | head -20
    differ=1
  fi
done
for err in "$work"/linux/*.err "$work"/linux/telnet-board/*.err "$work"/linux/modern-board/*.err; do
  [ -s "$err" ] && { echo "Linux standard error of $(basename "$err" .err):"; cat "$err"; }
done
for err in "$work"/windows/*.err "$work"/windows/telnet-board/*.err "$work"/windows/modern-board/*.err; do
  [ -s "$err" ] && { echo "Windows standard error of $(basename "$err" .err):"; cat "$err"; }
done
[ "$(cat "$work/linux/report-2.status")" = 0 ] || fail "the Linux tools' second run ended with status $(cat "$work/linux/report-2.status")"
[ -s "$work/linux/XFRATE.BAK" ] || fail "the Linux tools left no XFRATE.BAK"
[ "$differ" -eq 0 ] || fail "the Windows tools' demo differs from the Linux tools'"
echo "demo: the Windows tools under wine left the same $compared files as the Linux tools"
