#!/bin/sh
# Runs a program where assistive technology sees it: a private X display, a private session
# bus with the accessibility bus and its registry started on it, and Qt's AT-SPI bridge on
# whatever the user's desktop says.
set -eu
# The accessibility bus's socket is named after the display number in $XDG_RUNTIME_DIR (in
# ~/.cache without one), so the bus of an earlier session on the same number, ending late,
# would delete this session's socket. A folder of its own keeps each run apart.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/velmora-a11y.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# xvfb-run -a looks for a free display from the -n before it on: here far from :99, where other
# X servers and other callers of xvfb-run start, and spread by this process's number.
first=$((20000 + $$ % 20000))
status=0
XDG_RUNTIME_DIR=$runtime xvfb-run -n "$first" -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- sh -c '
  set -eu
  # Both buses and the registry are up before the program starts, however slow the machine:
  # each call is answered once its service runs.
  reply=$(gdbus call --session --timeout 120 --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress)
  address=$(printf "%s\n" "$reply" | sed -n "s/^(.\(.*\).,)\$/\1/p")
  gdbus call --address "$address" --timeout 120 --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.StartServiceByName \
    org.a11y.atspi.Registry 0 >/dev/null
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 "$@"' sh "$@" ||
  status=$?
exit "$status"
