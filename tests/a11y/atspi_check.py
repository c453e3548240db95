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


# However slow a loaded machine is, what the check waits for comes well within this.
PATIENCE = 90  # seconds


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, find, program):
    """Asks find() until it answers, the program ends or PATIENCE runs out. An AT-SPI error
    counts as no answer yet: the program may still be putting its objects up."""
    end = time.monotonic() + PATIENCE
    while True:
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None
        if found:
            return found
        if program.poll() is not None:
            fail("no %s: the program ended with status %d" % (what, program.returncode))
        if time.monotonic() > end:
            fail("no %s within %d s" % (what, PATIENCE))
        time.sleep(0.05)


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
    # The registry sends every key on one X connection, so they arrive in this order.
    Atspi.generate_keyboard_event(keysym, None, synth)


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
        app = wait_for("Velmora on the accessibility bus", lambda: application(program.pid),
                       program)
        editor = wait_for("editable text", lambda: find(
            app, lambda n: n.get_state_set().contains(Atspi.StateType.EDITABLE)
            and n.get_name() == "emp.sql"), program)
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
        # Both calls are answered once done, and the registry sends the pointer's move and the
        # keys below on one X connection: the keys reach the editor with nothing to wait for.
        if not Atspi.Component.grab_focus(editor):
            fail("the editor refused the focus")
        key(CONTROL_MASK, Atspi.KeySynthType.LOCKMODIFIERS)
        key(0xFF57)  # End
        key(CONTROL_MASK, Atspi.KeySynthType.UNLOCKMODIFIERS)
        wait_for("caret at the end", lambda: Atspi.Text.get_caret_offset(editor) == len(SHOWN)
                 or None, program)
        # The caret set through AT-SPI, then a letter typed there.
        Atspi.Text.set_caret_offset(editor, 7)
        wait_for("caret at 7", lambda: Atspi.Text.get_caret_offset(editor) == 7, program)
        key(ord("x"))
        text = wait_for("the typed letter", lambda: (
            Atspi.Text.get_text(editor, 0, -1) if Atspi.Text.get_text(editor, 0, -1)
            != SHOWN else None), program)
        if text != SHOWN[:7] + "x" + SHOWN[7:]:
            fail("text after typing: %r" % text)
        # The save question, answered through its Yes button.
        close_window(program.pid)
        yes = wait_for("the save question's Yes button", lambda: find(
            app, lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON
            and n.get_name().replace("&", "") == "Yes"), program)
        wait_for("readable text of the question", lambda: find(
            app, lambda n: "SQL be modified,Save it?" in (n.get_name() or "")
            or (n.get_role() == Atspi.Role.LABEL and "SQL be modified" in (
                Atspi.Text.get_text(n, 0, -1) or ""))), program)
        Atspi.Action.do_action(yes, 0)
        try:
            status = program.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            fail("the program still runs %d s after Yes" % PATIENCE)
        if status != 0:
            fail("exit status %d" % status)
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
