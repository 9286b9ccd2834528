#!/bin/sh
# Fails when code outside the platform files includes a system header or
# uses a name that only one system has: the operating system is called only
# from the seam's NAME_posix.* and NAME_win32.* files in system/, so that a
# second platform means adding its files there and nothing else. The tests (tests/ and
# the *_test.cpp and *_test.h beside the code), fuzz targets and
# benchmarks exercise their system on purpose and may include what they
# need.
#   system_headers.sh SOURCE_DIR
set -u
cd "$1" || exit 2

headers='(unistd|fcntl|signal|termios|pwd|grp|dirent|poll|langinfo|locale|strings|errno|ioctl|pthread|dlfcn|syslog|utime|fnmatch|glob|libgen|sched|spawn|wordexp|windows|winbase|winnt|io|direct|process|conio|share|shlobj|shlwapi|winsock2|ws2tcpip)\.h|(sys|linux|asm|bits|arpa|netinet)/[a-z_0-9/]+\.h'
# System error codes, signals, open flags, file-type tests, the C library's
# own texts and names: each system has its own, so only its file may.
names='\b(errno|E(NOENT|PIPE|INTR|AGAIN|WOULDBLOCK|ACCES|PERM|EXIST|NOSPC|FBIG|IO|ISDIR|NOTDIR|MFILE|NFILE|ROFS|NAMETOOLONG|LOOP|BADF|INVAL|NOMEM|XDEV|BUSY|DQUOT|NOTEMPTY|NXIO|TXTBSY|OVERFLOW|NOTSUP|OPNOTSUPP|NODATA|NOSYS|SPIPE|DEADLK|NOLCK)|SIG[A-Z]{2,}[0-9]*|SIG_(IGN|DFL|ERR)|O_[A-Z]{3,}|S_IS[A-Z]+|S_I[RWX](USR|GRP|OTH)|strerror|program_invocation(_short)?_name)\b'

status=0
for file in $(find . \( -path ./.git -o -path './build*' -o -path ./tests -o -path ./fuzz -o -path ./bench \) -prune \
                -o \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print | sort); do
  case "$file" in
    ./system/*_posix.* | ./system/*_win32.* | *_test.cpp | *_test.h) continue ;;
  esac
  if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)>" "$file" | sed "s|^|$file: system header: |" |
    grep .; then
    status=1
  fi
  # Comments may name them: they say what the code stands for.
  if sed 's|//.*||' "$file" | grep -nE "$names" | sed "s|^|$file: system name: |" | grep .; then
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "system headers and names only in the platform files of system/"
exit "$status"
