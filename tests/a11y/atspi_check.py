#!/usr/bin/python3
"""Velmora as a screen reader sees it, through AT-SPI: the script's text, the caret moved by
a key and by AT-SPI, a typed character, and the save question answered through its Yes
button. Run by run_with_atspi.sh with the program as the argument."""
import os
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from Xlib import X, display  # noqa: E402
from Xlib.protocol import event  # noqa: E402

SCRIPT = "SELECT ename, 'Geh\u00e4lter'\r\n  FROM emp;\r\n".encode("utf-8")
SHOWN = "SELECT ename, 'Geh\u00e4lter'\n  FROM emp;"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, find, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    fail("no " + what)


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(app, test):
    for node in walk(app):
        try:
            if test(node):
                return node
        except gi.repository.GLib.Error:
            pass
    return None


def key(keysym, synth=Atspi.KeySynthType.SYM):
    Atspi.generate_keyboard_event(keysym, None, synth)
    time.sleep(0.2)


CONTROL_MASK = 1 << 2


def close_window(pid):
    """Asks the process's windows to close, as a window manager's close button does."""
    d = display.Display()
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    pid_atom = d.intern_atom("_NET_WM_PID")
    for window in d.screen().root.query_tree().children:
        owner = window.get_full_property(pid_atom, X.AnyPropertyType)
        if owner and owner.value and owner.value[0] == pid and \
                window.get_attributes().map_state == X.IsViewable:
            window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                                  data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                              event_mask=X.NoEventMask)
    d.flush()


def main():
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "emp.sql")
    with open(path, "wb") as f:
        f.write(SCRIPT)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    program = subprocess.Popen([sys.argv[1], path], env=env)
    try:
        app = wait_for("Velmora on the accessibility bus", lambda: application(program.pid))
        editor = wait_for("editable text", lambda: find(
            app, lambda n: n.get_state_set().contains(Atspi.StateType.EDITABLE)
            and n.get_name() == "emp.sql"))
        # The first line, as a screen reader reads it (Qt answers the boundary form of the
        # question).
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            line = Atspi.Text.get_text_at_offset(editor, 0, Atspi.TextBoundaryType.LINE_START)
        if line.content != SHOWN.split("\n")[0] + "\n":
            fail("first line read as %r" % line.content)
        count = Atspi.Text.get_character_count(editor)
        if count != len(SHOWN):
            fail("%d characters, expected %d" % (count, len(SHOWN)))
        # Keys go to the window under the pointer when no window manager runs.
        extents = Atspi.Component.get_extents(editor, Atspi.CoordType.SCREEN)
        Atspi.generate_mouse_event(extents.x + extents.width // 2,
                                   extents.y + extents.height // 2, "abs")
        Atspi.Component.grab_focus(editor)
        time.sleep(0.3)
        key(CONTROL_MASK, Atspi.KeySynthType.LOCKMODIFIERS)
        key(0xFF57)  # End
        key(CONTROL_MASK, Atspi.KeySynthType.UNLOCKMODIFIERS)
        wait_for("caret at the end", lambda: Atspi.Text.get_caret_offset(editor) == len(SHOWN)
                 or None, 5)
        # The caret set through AT-SPI, then a letter typed there.
        Atspi.Text.set_caret_offset(editor, 7)
        time.sleep(0.2)
        key(ord("x"))
        text = wait_for("the typed letter", lambda: (
            Atspi.Text.get_text(editor, 0, -1) if Atspi.Text.get_text(editor, 0, -1)
            != SHOWN else None), 5)
        if text != SHOWN[:7] + "x" + SHOWN[7:]:
            fail("text after typing: %r" % text)
        # The save question, answered through its Yes button.
        close_window(program.pid)
        yes = wait_for("the save question's Yes button", lambda: find(
            app, lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON
            and n.get_name().replace("&", "") == "Yes"))
        question = find(app, lambda n: "SQL be modified,Save it?" in (n.get_name() or "")
                        or (n.get_role() == Atspi.Role.LABEL and "SQL be modified" in (
                            Atspi.Text.get_text(n, 0, -1) or "")))
        if question is None:
            fail("the question's text is not readable")
        Atspi.Action.do_action(yes, 0)
        if program.wait(timeout=10) != 0:
            fail("exit status %d" % program.returncode)
        with open(path, "rb") as f:
            saved = f.read()
        expected = SCRIPT[:7] + b"x" + SCRIPT[7:]
        if saved != expected:
            fail("saved %r" % saved)
        print("ok: read %d characters, moved the caret, typed and saved through AT-SPI" % count)
    finally:
        if program.poll() is None:
            program.kill()


if __name__ == "__main__":
    main()
