#!/bin/sh
# wine-run.sh LOADER PROGRAM [ARGUMENT...]: runs a program of the Windows
# cross build under wine (LOADER is wine64), quietly: the tests' emulator.
#
# The wineserver and wine's own services (services.exe, winedevice.exe...)
# start with the first program and inherit its standard streams; ctest and
# ninja read a program's output to its end, so they would wait for them to
# exit. So the server is started here on /dev/null, kept a minute after the
# last program, and the services brought up by a wineboot on /dev/null,
# one caller at a time (the lock); a later program finds them all running.
loader=$1
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No dialogue offering to install wine's .NET and HTML engines.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
prefix="${WINEPREFIX:-$HOME/.wine}"
server="$(dirname "$loader")/wineserver"
(
  flock 9
  # The server's status is 0 when it starts, not when it runs already.
  if "$server" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$loader" wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$prefix.lock"
exec "$loader" "$@"
