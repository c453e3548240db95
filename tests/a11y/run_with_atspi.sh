#!/bin/sh
# Runs a program where assistive technology sees it: a private X display, a private session
# bus with the accessibility bus started on it, and Qt's AT-SPI bridge on whatever the user's
# desktop says.
set -eu
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- sh -c '
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 "$@"' sh "$@"
