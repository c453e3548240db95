#!/usr/bin/python3
"""Saving while working, as a user does it in the real window: Ctrl+S writes the file and the
window stays; Esc on the close question goes back to the text; Ctrl+O's dialog opens each
chosen file in a new Velmora of its own. Run under xvfb-run with the program as the argument."""
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_recovery as base  # noqa: E402  (the X helpers; it reads the program from argv)

from Xlib import X, XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

fail = base.fail
WAIT = base.WAIT


def press(screen, *names):
    """A chord: the keys down in order, then up in reverse."""
    codes = [screen.d.keysym_to_keycode(XK.string_to_keysym(n)) for n in names]
    for code in codes:
        xtest.fake_input(screen.d, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(screen.d, X.KeyRelease, code)
    screen.d.sync()


def type_text(screen, text):
    for ch in text:
        name = {" ": "space", "/": "slash", ".": "period", "-": "minus", "_": "underscore",
                '"': "quotedbl"}.get(ch, ch)
        shifted = ch in '"_' or ch.isupper()
        if shifted:
            press(screen, "Shift_L", name)
        else:
            press(screen, name)


def windows_titled(screen, text):
    """Every viewable top-level whose title holds `text`, as (window, pid)."""
    found = []
    for window in screen.root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            title = window.get_full_property(screen.name_atom, screen.utf8)
            owner = window.get_full_property(screen.pid_atom, X.AnyPropertyType)
            if title and text in title.value.decode("utf-8") and owner and owner.value:
                found.append((window, owner.value[0]))
        except Exception:
            pass
    return found


def wait_for(what, test):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        result = test()
        if result:
            return result
        time.sleep(0.02)
    fail("no %s within %d s" % (what, WAIT))


def save_and_go_on(screen, folder, env):
    path = base.write_script(folder, "saving.sql")
    program = base.start(path, env)
    window = screen.main_window(program)
    screen.type(window, "one ")
    screen.settle(window)
    press(screen, "Control_L", "s")
    screen.settle(window)
    if base.read(path) != b"one " + base.ORIGINAL:
        fail("Ctrl+S did not write the text", path)
    if program.poll() is not None:
        fail("Ctrl+S ended the window", path)
    # A close by mistake, taken back with Esc: the window and its text stay.
    screen.type(window, "two ")
    screen.settle(window)
    screen.close(window)
    screen.answer(screen.question(program, "save question"), "Escape")
    screen.settle(window)
    if program.poll() is not None:
        fail("Esc on the close question ended the window", path)
    if base.read(path) != b"one " + base.ORIGINAL:
        fail("Esc on the close question wrote the file", path)
    # Undone back to the saved text (the typing is one step): closing asks nothing.
    press(screen, "Control_L", "z")
    screen.settle(window)
    screen.close(window)
    status = base.wait_exit_unasked(screen, program)
    if status != 0 or base.read(path) != b"one " + base.ORIGINAL:
        fail("closing the saved text asked or wrote (status %d)" % status, path)


def open_two(screen, folder, env):
    path = base.write_script(folder, "first.sql")
    others = [base.write_script(folder, name) for name in ("second.sql", "third.sql")]
    program = base.start(path, env)
    window = screen.main_window(program)
    screen.focus(window)
    press(screen, "Control_L", "o")
    dialog = wait_for("open dialog", lambda: [w for w, pid in windows_titled(screen, "Open")
                                              if pid == program.pid])
    screen.focus(dialog[0])
    # The dialog starts in the file's folder: the names alone are enough.
    type_text(screen, '"second.sql" "third.sql"')
    press(screen, "Return")
    opened = []
    try:
        for other in others:
            name = os.path.basename(other)
            found = wait_for("window for " + name, lambda: [
                (w, pid) for w, pid in windows_titled(screen, name) if pid != program.pid])
            opened.append(found[0][1])
        if len(set(opened)) != 2:
            fail("the two files did not open in two new processes: %s" % opened, path)
        if program.poll() is not None:
            fail("opening files ended the first window", path)
    finally:
        for pid in opened:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
    screen.close(window)
    if base.wait_exit_unasked(screen, program) != 0:
        fail("the first window did not close well", path)


def main():
    state = tempfile.mkdtemp(prefix="velmora-state-")
    folder = tempfile.mkdtemp(prefix="velmora-files-")
    runtime = tempfile.mkdtemp(prefix="velmora-runtime-")
    env = dict(os.environ, XDG_STATE_HOME=state, XDG_RUNTIME_DIR=runtime,
               QT_QPA_PLATFORM="xcb")
    screen = base.Screen()
    try:
        save_and_go_on(screen, folder, env)
        print("ok: Ctrl+S saves and the window stays; Esc on the close question goes back")
        open_two(screen, folder, env)
        print("ok: Ctrl+O opens two files in two new processes")
    except base.Fault as fault:
        print("FAIL: %s\n  files kept in %s, state in %s" % (fault, folder, state))
        return 1
    finally:
        for process in base.started:
            if process.poll() is None:
                process.kill()
                process.wait()
    for made in (state, folder, runtime):
        shutil.rmtree(made)
    return 0


if __name__ == "__main__":
    sys.exit(main())
