#!/bin/sh
# A board on Windows' own drive C:, as a sysop lays one out whose emulator
# mounts that drive itself: XFRATE.CFG names C:\... and nothing is set, no
# XFRATE_DRIVE_ variable at all. The Windows tools under wine then rate it as
# the Linux demo does (the expected boxes and history of the demo board)
# and say nothing on standard error. A log on a drive that Windows lacks
# still gets the line that says which variable to set.
#   drive_c_board.sh XFRATE_EXE XFSETUP_EXE EMULATOR...
# All absolute paths. EMULATOR is the command that runs a Windows program (cmake/wine-run.sh and
# the wine64 loader); WINEPREFIX, as wine takes it, says which C: it is.
set -u
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples
expected=$here/../package/expected
xfrate=$1
xfsetup=$2
shift 2

fail() {
  echo "FAIL: $*"
  exit 1
}

# Nothing from the caller's environment maps a drive: the case is the one
# with none.
for letter in A B C D E F G H I J K L M N O P Q R S T U V W X Y Z; do
  unset "XFRATE_DRIVE_$letter"
done
XFRATE_CHARSET=cp437
export XFRATE_CHARSET

prefix=${WINEPREFIX:-$HOME/.wine}
drive_c=$(cd "$prefix/dosdevices/c:" && pwd -P) || fail "wine's prefix $prefix has no drive C:"
board=$(mktemp -d "$drive_c/xfrate-test.XXXXXX") || fail "can't make a board on C: ($drive_c)"
trap 'rm -rf "$board"' EXIT
name=C:\\$(basename "$board")  # the board's folder as Windows names it

# The host's files in C:\<board>\BBS\MAIN, xfrate's own in C:\<board>\XFRATE.
mkdir -p "$board/XFRATE"
cp -R "$examples/board/drive-c/BBS" "$board/BBS"
chmod -R u+w "$board"
main=$name\\BBS\\MAIN
printf '%s\r\n' "$main\\PROTOCOL.LST" "$main\\CALLER1" "$main\\CALLER2" "$main\\CALLER3" >"$board/XFRATE/XFRATE.CFG"
cd "$board/XFRATE" || fail "no $board/XFRATE"

# What the tools see: wine could also bring a variable in from its registry.
"$@" cmd /c set XFRATE_DRIVE_ >set.out 2>&1
! grep -q '^XFRATE_DRIVE_' set.out || fail "an XFRATE_DRIVE_ variable reaches the Windows programs: $(cat set.out)"

# run NAME PROGRAM [ARGUMENT...] <ANSWERS: standard output into NAME.out
# (from code page 437, without CR), standard error into NAME.err, and fails
# unless it ends with 0.
run() {
  run_name=$1
  shift
  status=0
  "$@" >"$run_name.raw" 2>"$run_name.err" || status=$?
  iconv -f CP437 -t UTF-8 "$run_name.raw" | tr -d '\r' >"$run_name.out"
  [ "$status" -eq 0 ] || fail "$run_name ended with exit status $status: $(cat "$run_name.err")"
}
# The box: from its top rule to its bottom rule.
box() {
  sed -n '/^┌/,/^╘/p' "$1"
}
quiet() {
  [ ! -s "$1.err" ] || fail "$1 wrote to standard error: $(cat "$1.err")"
}

printf 'Y\r\n05-06-91\r\nY\r\n' >answers.txt
run setup "$@" "$xfsetup" <answers.txt
quiet setup
run report-1 "$@" "$xfrate" </dev/null
quiet report-1
box report-1.out >box-1.txt
cmp -s "$expected/demo-box-1.txt" box-1.txt || { diff "$expected/demo-box-1.txt" box-1.txt; fail "the first report's box is not the demo's"; }
cp "$examples"/next-day/CALLER* "$board/BBS/MAIN/"
run report-2 "$@" "$xfrate" </dev/null
quiet report-2
box report-2.out >box-2.txt
cmp -s "$expected/demo-box-2.txt" box-2.txt || { diff "$expected/demo-box-2.txt" box-2.txt; fail "the second report's box is not the demo's"; }
cmp -s "$expected/demo-XFRATE.DAT" XFRATE.DAT || fail "XFRATE.DAT after the second run is not the demo's"

# A fourth log on a drive that Windows lacks: the line for it, and only for it.
missing=
for letter in Y X W V U T S R Q P O N M L K J I H G; do
  lower=$(printf '%s' "$letter" | tr '[:upper:]' '[:lower:]')
  if [ ! -e "$prefix/dosdevices/$lower:" ] && [ ! -e "$prefix/dosdevices/$lower::" ]; then
    missing=$letter
    break
  fi
done
[ -n "$missing" ] || fail "wine's prefix has every drive letter"
printf '%s\r\n' "$missing:\\BBS\\CALLER4" >>XFRATE.CFG
"$@" "$xfrate" >report-3.raw 2>report-3.err </dev/null
hint="xfrate: $missing:\\BBS\\CALLER4 can't be read: drive $missing: is not mapped; set XFRATE_DRIVE_$missing to the directory that stands for it"
grep -qxF "$hint" report-3.err || fail "no line for drive $missing: on standard error: $(cat report-3.err)"
! grep -q "drive C:" report-3.err || fail "drive C: is warned about: $(cat report-3.err)"
echo "board on drive C: rated as the demo, with no drive variable and nothing on standard error"
