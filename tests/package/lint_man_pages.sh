#!/bin/sh
# Fails when groff has anything to say about a manual page: every warning
# (-ww) is something a reader would see as a blemish.
#   lint_man_pages.sh PAGE...
set -u
if ! command -v groff >/dev/null 2>&1; then
  echo "skipped: groff not found"
  exit 77
fi
status=0
for page in "$@"; do
  for device in utf8 ascii; do
    warnings=$(groff -ww -z -man -T"$device" "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "$page (-T$device):"
      echo "$warnings"
      status=1
    fi
  done
  if command -v mandoc >/dev/null 2>&1 && ! mandoc -Tlint -Wwarning "$page"; then
    status=1
  fi
  # Lines that roff would take as requests or breaks by accident.
  if grep -n "^'" "$page"; then
    echo "$page: a line starts with an apostrophe"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "manual pages clean: $*"
exit "$status"
