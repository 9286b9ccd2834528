#!/bin/sh
# Checks the Debian package: its control fields and contents, then runs the
# tools unpacked from it (dpkg-deb -x) on the demo board that it ships.
#   package_test.sh --version VERSION --expected DIR (--deb FILE | --build-dir DIR [--cpack CPACK])
#                   [--architecture ARCH] [--emulator 'EMULATOR OPTION...'] [--hardened] [--shipped]
# --architecture is the package's (default: this machine's, as dpkg names
# it); a package of another machine's tools runs them under --emulator
# (qemu-aarch64-static -cpu cortex-a53). --hardened checks the programs for
# the hardening of an optimised build, --shipped that they are built for
# use, without the tests' stop points.
# With --build-dir the package is made first with cpack, into a temporary
# directory. Exit status 77 (skipped) when dpkg-deb is not installed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
deb=
build_dir=
cpack=cpack
version=
expected=
architecture=
emulator=
hardened=false
shipped=false
while [ $# -gt 0 ]; do
  case $1 in
    --deb) deb=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --cpack) cpack=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --expected) expected=$2; shift 2 ;;
    --architecture) architecture=$2; shift 2 ;;
    --emulator) emulator=$2; shift 2 ;;
    --hardened) hardened=true; shift ;;
    --shipped) shipped=true; shift ;;
    *) echo "package_test.sh: unexpected argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$version" ] || [ -z "$expected" ] || { [ -z "$deb" ] && [ -z "$build_dir" ]; }; then
  echo "usage: package_test.sh --version VERSION --expected DIR (--deb FILE | --build-dir DIR [--cpack CPACK])" >&2
  exit 2
fi
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped: dpkg-deb not found"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/xfrate-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if [ -z "$deb" ]; then
  if ! "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
  fi
  set -- "$work"/out/*.deb
  deb=$1
fi
[ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }
echo "package: $(basename "$deb")"

# Control fields.
field() {
  dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = xfrate ] || fail "Package is '$(field Package)', not xfrate"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ -n "$architecture" ] || architecture=$(dpkg --print-architecture 2>/dev/null || field Architecture)
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)', not $architecture"
# The target's own run-time packages, never a cross compiler's copies of
# them (libstdc++6-arm64-cross), which no machine of the target has.
depends=$(field Depends)
case $depends in *libc6*) ;; *) fail "Depends '$depends' does not name libc6" ;; esac
case $depends in *libstdc++6*) ;; *) fail "Depends '$depends' does not name libstdc++6" ;; esac
case $depends in *-cross*) fail "Depends '$depends' names a cross compiler's package" ;; esac
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "Description has no long text: '$description'"

# Contents: the tools, executable, and their manual pages.
dpkg-deb -c "$deb" >"$work/contents"
has() {
  grep -q " \./usr/$1\$" "$work/contents" || fail "package lacks /usr/$1"
}
executable() {
  grep " \./usr/$1\$" "$work/contents" | grep -q '^-rwxr-xr-x' || fail "/usr/$1 is not an executable file"
}
for tool in xfrate xfsetup; do
  has "bin/$tool"
  executable "bin/$tool"
  grep -q " \./usr/share/man/man1/$tool\.1\(\.gz\)\?\$" "$work/contents" ||
    fail "package lacks the manual page /usr/share/man/man1/$tool.1(.gz)"
done
has share/doc/xfrate/README.md
has share/doc/xfrate/docs/bulletin.png
has share/doc/xfrate/docs/page.png
has share/doc/xfrate/copyright
executable share/doc/xfrate/examples/run-demo.sh
has share/doc/xfrate/examples/board/XFRATE.CFG
has share/doc/xfrate/examples/telnet-board/XFRATE.SPD
has share/doc/xfrate/examples/modern-board/bbs/transfer.log
if grep -v ' \./usr/\(bin\|share\)/\| \./usr/$\| \./$' "$work/contents"; then
  fail "files outside /usr/bin and /usr/share (above)"
fi

# The unpacked tools; another machine's through scripts of their names that
# start them under the emulator.
root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
run=$bin
if [ -n "$emulator" ]; then
  run=$work/emulated
  mkdir "$run"
  for tool in xfrate xfsetup; do
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$emulator" "$bin/$tool" >"$run/$tool"
    chmod 755 "$run/$tool"
  done
fi
for tool in xfrate xfsetup; do
  for option in --help --version; do
    status=0
    "$run/$tool" "$option" >"$work/out.txt" 2>"$work/err.txt" || status=$?
    [ "$status" -eq 0 ] || fail "$tool $option exits with $status"
    [ -s "$work/out.txt" ] || fail "$tool $option prints nothing"
    [ -s "$work/err.txt" ] && fail "$tool $option writes to standard error: $(cat "$work/err.txt")"
  done
  status=0
  "$run/$tool" --no-such-option >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$tool with a bad argument exits with $status, not 2"
done

# The licence, as Debian's copyright file in the machine-readable format:
# the holder and the text are LICENSE's.
licence=$here/../../LICENSE
copyright=$root/usr/share/doc/xfrate/copyright
if [ -f "$copyright" ]; then
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright does not start with the Format line of the machine-readable format"
  grep -qx 'Files: \*' "$copyright" || fail "copyright has no paragraph for all files (Files: *)"
  holder=$(sed -n 's/^Copyright (c) //p' "$licence")
  grep -qx "Copyright: $holder" "$copyright" || fail "copyright does not name '$holder' as LICENSE does"
  sed -n '/^Permission/,$p' "$licence" >"$work/licence.txt"
  sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' >"$work/copyright.txt"
  cmp -s "$work/licence.txt" "$work/copyright.txt" ||
    fail "the licence in copyright (License: Expat) is not LICENSE's: $(diff "$work/licence.txt" "$work/copyright.txt")"
fi

# The hardening: position-independent executables, relocations read-only
# (GNU_RELRO) and bound at start (BIND_NOW), the stack protector and
# fortified library calls in use.
if $hardened; then
  command -v readelf >/dev/null 2>&1 || fail "readelf (binutils) is needed to check the hardening"
  for tool in xfrate xfsetup; do
    program=$bin/$tool
    readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$tool is not a position-independent executable"
    readelf -dW "$program" | grep -q 'FLAGS_1).* PIE' || fail "$tool is not flagged PIE"
    readelf -dW "$program" | grep -q '(FLAGS) *BIND_NOW' || fail "$tool does not bind at start (BIND_NOW)"
    readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "$tool has no read-only relocations (GNU_RELRO)"
    readelf --dyn-syms -W "$program" >"$work/symbols"
    grep -q ' __stack_chk_fail' "$work/symbols" || fail "$tool has no stack protector (__stack_chk_fail)"
    grep -q ' __[a-z_]*_chk@' "$work/symbols" || fail "$tool calls no fortified function (__*_chk)"
  done
fi

# Only test builds stop where XFRATE_TEST_STOP says: the shipped tools don't
# even hold its name.
if $shipped; then
  for tool in xfrate xfsetup; do
    grep -q XFRATE_TEST_STOP "$bin/$tool" && fail "$tool reads XFRATE_TEST_STOP, a test build's variable"
  done
fi

# The manual pages as installed: they decompress and render cleanly.
for tool in xfrate xfsetup; do
  page=$root/usr/share/man/man1/$tool.1
  if [ -f "$page.gz" ]; then
    gzip -dc "$page.gz" >"$work/$tool.1" || fail "$page.gz does not decompress"
  else
    cp "$page" "$work/$tool.1"
  fi
  head -1 "$work/$tool.1" | grep -q "^\.TH $(echo "$tool" | tr a-z A-Z) 1 .* \"xfrate $version\" " ||
    fail "$tool.1 does not start with a .TH line for xfrate $version"
done
status=0
sh "$here/lint_man_pages.sh" "$work/xfrate.1" "$work/xfsetup.1" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || fail "the installed manual pages have warnings"

# The demo board shipped with the package, run with the unpacked tools.
status=0
sh "$here/check_demo.sh" "$root/usr/share/doc/xfrate/examples/run-demo.sh" "$run/xfrate" "$run/xfsetup" \
  "$expected" >"$work/demo.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/demo.txt"
  fail "the demo board does not run with the unpacked tools"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "package checked: control fields, contents, licence, unpacked tools, manual pages, demo run"
