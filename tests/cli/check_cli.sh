#!/bin/sh
# The command line as a shell sees it: exit statuses, where the usage goes, and the one line
# printed when there is no display. $1 is the velmora program.
set -u
velmora=$1
out=$(mktemp) err=$(mktemp) state=$(mktemp -d)
trap 'rm -rf "$out" "$err" "$state"' EXIT
failures=0

# check NAME STATUS STDOUT-PATTERN STDERR-PATTERN -- COMMAND...
check() {
  name=$1 status=$2 stdout=$3 stderr=$4
  shift 5
  "$@" >"$out" 2>"$err"
  got=$?
  if [ "$got" -ne "$status" ]; then
    echo "FAIL $name: exit status $got, expected $status"; failures=$((failures + 1))
  elif ! grep -Eq -- "$stdout" "$out" && [ -n "$stdout" ]; then
    echo "FAIL $name: standard output does not match '$stdout':"; cat "$out"; failures=$((failures + 1))
  elif [ -z "$stdout" ] && [ -s "$out" ]; then
    echo "FAIL $name: standard output should be empty:"; cat "$out"; failures=$((failures + 1))
  elif [ -n "$stderr" ] && ! grep -Eq -- "$stderr" "$err"; then
    echo "FAIL $name: standard error does not match '$stderr':"; cat "$err"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

headless="env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="
check help 0 '^Usage: velmora' '' -- $headless "$velmora" --help
check version 0 '^velmora [0-9]+\.[0-9]+\.[0-9]+$' '' -- $headless "$velmora" --version
check unknown-option 2 '' "^velmora: unknown option '--bogus'" -- $headless "$velmora" --bogus
check usage-on-error 2 '' '^Usage: velmora' -- $headless "$velmora" --bogus
check two-files 2 '' 'only one file' -- $headless "$velmora" a.sql b.sql
check recover-nothing 0 '^No unsaved changes to recover\.$' '' -- \
  $headless XDG_STATE_HOME="$state" "$velmora" --recover
check recover-none-to-open 1 '' '^velmora: there are no unsaved changes to recover$' -- \
  $headless XDG_STATE_HOME="$state" "$velmora" --recover 1
check recover-not-a-number 2 '' '^velmora: --recover takes the number' -- \
  $headless XDG_STATE_HOME="$state" "$velmora" --recover a.sql
check recover-and-a-file 2 '' '^velmora: --recover' -- \
  $headless XDG_STATE_HOME="$state" "$velmora" --recover 1 a.sql
check recover-unusable-folder 1 '' '^velmora: the recovery folder cannot be used: ' -- \
  $headless XDG_STATE_HOME=/proc/velmora HOME=/proc/velmora TMPDIR=/proc "$velmora" --recover
check no-display 1 '' '^velmora: cannot open display$' -- $headless "$velmora" /nonexistent/afiedt.buf
check no-display-xcb 1 '' '^velmora: cannot open display$' -- \
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$velmora" -- -x.sql
lines=$(wc -l <"$err")
if [ "$lines" -ne 1 ]; then
  echo "FAIL no-display: $lines lines on standard error, expected one:"; cat "$err"
  failures=$((failures + 1))
fi
exit $failures
