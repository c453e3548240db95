#!/usr/bin/python3
"""Velmora ended while typing: killed, signalled, cut off from its X server or its window
destroyed by another client. Each time the next start must offer the typed text back, save it
when asked, and leave no journal behind. Run under xvfb-run with the program as the argument
(and, to repeat a run, the seed it printed)."""
import contextlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

ORIGINAL = b"select 1 from dual;\n"
BOX_TITLE = "Information \u2014 Velmora"
WAIT = 10

program_path = sys.argv[1]
seed = int(sys.argv[2]) if len(sys.argv) > 2 else 20240611
started = []  # every process this script started, killed in the end if still running


class Fault(Exception):
    pass


def fail(message, path=None):
    if path is not None:
        with open(path, "rb") as f:
            message += "\n  file bytes: %r" % f.read()
    raise Fault(message)


class Screen:
    """One X display, seen and typed on as a user (and another client) would."""

    def __init__(self, name=None):
        self.d = display.Display(name)
        # Windows of an ending program vanish while they are looked at.
        self.d.set_error_handler(lambda *args: None)
        self.root = self.d.screen().root
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.name_atom = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.ping_atom = self.d.intern_atom("_NET_WM_PING")
        self.pings = 0

    def shown(self, pid):
        """The process's viewable top-levels, as (window, title); Qt's are the root's children
        when no window manager runs."""
        found = []
        for window in self.root.query_tree().children:
            try:
                owner = window.get_full_property(self.pid_atom, X.AnyPropertyType)
                if not owner or not owner.value or owner.value[0] != pid:
                    continue
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                title = window.get_full_property(self.name_atom, self.utf8)
                found.append((window, title.value.decode("utf-8") if title else ""))
            except error.XError:
                pass
        return found

    def wait_shown(self, program, what, test):
        end = time.monotonic() + WAIT
        while time.monotonic() < end:
            for window, title in self.shown(program.pid):
                if test(title):
                    return window, title
            if program.poll() is not None:
                fail("the program ended (status %d) while waiting for %s"
                     % (program.returncode, what), program.path)
            time.sleep(0.02)
        fail("no %s within %d s" % (what, WAIT), program.path)

    def main_window(self, program):
        name = os.path.basename(program.path)
        return self.wait_shown(program, "main window", lambda t: name in t)[0]

    def question(self, program, what):
        return self.wait_shown(program, what, lambda t: t == BOX_TITLE)[0]

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def focus(self, window):
        # No window manager gives the focus, so take it as one would.
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def answer(self, window, name):
        self.focus(window)
        self.key(name)

    def type(self, window, text, gap=0.015):
        self.focus(window)
        for ch in text:
            self.key("space" if ch == " " else ch)
            time.sleep(gap)

    def close(self, window):
        """Asks the window to close, as a window manager's close button does."""
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        window.send_event(event.ClientMessage(window=window, client_type=self.protocols,
                                              data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                          event_mask=X.NoEventMask)
        self.d.sync()

    def ping(self, window):
        """Sends the window a ping, as a window manager does to see it answers; returns its
        number."""
        self.pings += 1
        window.send_event(event.ClientMessage(window=window, client_type=self.protocols,
                                              data=(32, [self.ping_atom, self.pings, window.id,
                                                         0, 0])),
                          event_mask=X.NoEventMask)
        self.d.sync()
        return self.pings

    @contextlib.contextmanager
    def pinging(self):
        """Qt answers a ping by sending it to the root window for the window manager, the one
        client redirecting the root's children; be that client meanwhile."""
        caught = error.CatchError(error.BadAccess)
        self.root.change_attributes(
            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask, onerror=caught)
        self.d.sync()
        if caught.get_error():
            raise Fault("another client manages the windows of %s" % self.d.get_display_name())
        try:
            yield
        finally:
            self.root.change_attributes(event_mask=X.NoEventMask)
            self.d.sync()
            self.answered(None)

    def answered(self, window):
        """The numbers of the window's pings answered since the last look, letting whatever
        else asks the window manager happen as asked."""
        numbers = []
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type == X.MapRequest:
                e.window.map()
            elif e.type == X.ConfigureRequest:
                e.window.configure(x=e.x, y=e.y, width=e.width, height=e.height)
            elif e.type == X.ClientMessage and e.window.id == self.root.id:
                data = e.data[1]
                if window and data[0] == self.ping_atom and data[2] == window.id:
                    numbers.append(data[1])
        return numbers

    def settle(self, window):
        """Returns once the program has handled every event sent to it so far: it has read
        the events before a ping when it answers, and handled them before it reads a later
        one."""
        with self.pinging():
            for _ in range(2):
                number = self.ping(window)
                end = time.monotonic() + WAIT
                while number not in self.answered(window):
                    if time.monotonic() > end:
                        fail("the program did not answer a ping within %d s" % WAIT)
                    time.sleep(0.005)


def start(path, env, screen_name=None, arguments=None):
    if screen_name:
        env = dict(env, DISPLAY=screen_name)
    program = subprocess.Popen([program_path] + (arguments or [path]), env=env)
    program.path = path
    started.append(program)
    return program


def ended(program, seconds):
    try:
        return program.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        fail("the program still runs %.1f s after it should have ended" % seconds, program.path)


def wait_exit_unasked(screen, program):
    """Waits for the program to end on its own, failing if it asks anything first."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if program.poll() is not None:
            return program.returncode
        if any(title == BOX_TITLE for _, title in screen.shown(program.pid)):
            fail("a question nobody expected", program.path)
        time.sleep(0.02)
    fail("the program did not end within %d s" % WAIT, program.path)


def reopen(screen, path, env):
    """Starts the program again on `path`, accepts what it offers back, saves it when closing
    and returns whether anything was offered."""
    program = start(path, env)
    window, title = screen.wait_shown(program, "window", lambda t: True)
    offered = title == BOX_TITLE
    if offered:
        # The recovery question comes before the main window; Yes is its default.
        screen.answer(window, "Return")
        window = screen.main_window(program)
        screen.close(window)
        screen.answer(screen.question(program, "save question"), "Return")
        status = ended(program, WAIT)
    else:
        screen.close(window)
        status = wait_exit_unasked(screen, program)
    if status != 0:
        fail("exit status %d after closing" % status, path)
    return offered


def check_no_journal(state, path):
    folder = os.path.join(state, "velmora", "recovery")
    left = os.listdir(folder) if os.path.isdir(folder) else []
    if left:
        fail("journal left behind: %s" % left, path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_script(folder, name):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(ORIGINAL)
    return path


def expect_recovered(screen, path, env, state, typed):
    if not reopen(screen, path, env):
        fail("nothing offered back after typing %r" % typed, path)
    if read(path) != typed.encode() + ORIGINAL:
        fail("saved text is not %r typed at the start" % typed, path)
    check_no_journal(state, path)


def killed_while_typing(screen, folder, env, state, rng, run):
    path = write_script(folder, "kill%02d.sql" % run)
    typed = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz ")
                    for _ in range(rng.randint(10, 40)))
    gaps = [rng.uniform(0.010, 0.020) for _ in typed]
    # Anywhere from before the first key to a little after the last.
    kill_after = rng.uniform(0, sum(gaps) + 0.2)
    program = start(path, env)
    window = screen.main_window(program)
    screen.focus(window)
    # A ping after each key: once one is answered, the keys before it are handled when a
    # ping sent after that answer is answered too.
    sent = 0
    seen = 0        # keys before the latest answered ping
    surely = 0      # keys surely handled
    basis = {}      # ping number: (keys sent before it, keys seen when it was sent)

    def step():
        nonlocal seen, surely
        for number in screen.answered(window):
            seen = max(seen, basis[number][0])
            surely = max(surely, basis[number][1])
        basis[screen.ping(window)] = (sent, seen)

    with screen.pinging():
        begin = time.monotonic()
        for ch, gap in zip(typed, gaps):
            if time.monotonic() - begin >= kill_after:
                break
            screen.key("space" if ch == " " else ch)
            sent += 1
            step()
            time.sleep(gap)
        while time.monotonic() - begin < kill_after:
            step()
            time.sleep(0.01)
        step()
        program.kill()
    program.wait()
    if read(path) != ORIGINAL:
        fail("the kill changed the file", path)
    offered = reopen(screen, path, env)
    saved = read(path)
    k = next((k for k in range(sent, -1, -1)
              if saved == typed[:k].encode() + ORIGINAL), None)
    if k is None:
        fail("saved text is not a prefix of %r (sent %d keys) typed at the start"
             % (typed, sent), path)
    if k < surely:
        fail("%d of %d keys sent before the kill came back, but %d were handled"
             % (k, sent, surely), path)
    if offered != (k > 0):
        fail("offered back: %s, with %d characters to give" % (offered, k), path)
    check_no_journal(state, path)
    return sent, surely, k


def signalled(screen, folder, env, state, number):
    name = signal.Signals(number).name
    path = write_script(folder, name.lower() + ".sql")
    program = start(path, env)
    window = screen.main_window(program)
    screen.type(window, "hello ")
    screen.settle(window)
    program.send_signal(number)
    status = ended(program, 1)
    if status != 128 + number:
        fail("%s: exit status %d, expected %d" % (name, status, 128 + number), path)
    if read(path) != ORIGINAL:
        fail("%s changed the file" % name, path)
    expect_recovered(screen, path, env, state, "hello ")


def free_x_server():
    """A private Xvfb on a display it picks itself."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                              stderr=subprocess.DEVNULL)
    started.append(server)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Fault("Xvfb ended before naming its display")
        number += chunk
    os.close(read_end)
    return server, int(number)


def remove_server_leftovers(server, number):
    """A killed Xvfb leaves its socket behind, and its lock if it made one."""
    lock = "/tmp/.X%d-lock" % number
    try:
        with open(lock) as f:
            if int(f.read().strip()) == server.pid:
                os.remove(lock)
    except (OSError, ValueError):
        pass
    try:
        os.remove("/tmp/.X11-unix/X%d" % number)
    except OSError:
        pass


def expect_ended_with_error(status, what, screen, path, env, state, typed):
    """An ending the program did not choose: an error status, the file untouched, and the
    typing offered back at the next start."""
    if status <= 0:
        fail("status %d after %s, expected an exit with an error" % (status, what), path)
    if read(path) != ORIGINAL:
        fail("%s changed the file" % what, path)
    expect_recovered(screen, path, env, state, typed)


def server_killed(screen, folder, env, state):
    path = write_script(folder, "server.sql")
    server, number = free_x_server()
    try:
        other = Screen(":%d" % number)
        program = start(path, env, ":%d" % number)
        window = other.main_window(program)
        other.type(window, "gone ")
        other.settle(window)
        server.kill()
        server.wait()
        status = ended(program, 2)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
        remove_server_leftovers(server, number)
    expect_ended_with_error(status, "losing the X server", screen, path, env, state, "gone ")


def window_destroyed(screen, folder, env, state):
    path = write_script(folder, "destroyed.sql")
    program = start(path, env)
    window = screen.main_window(program)
    screen.type(window, "away ")
    screen.settle(window)
    window.destroy()
    screen.d.sync()
    expect_ended_with_error(ended(program, 2), "its window destroyed", screen, path, env, state,
                            "away ")


def declined(screen, folder, env, state):
    path = write_script(folder, "declined.sql")
    program = start(path, env)
    window = screen.main_window(program)
    screen.type(window, "nope ")
    screen.close(window)
    # "n" is the No button's mnemonic.
    screen.answer(screen.question(program, "save question"), "n")
    status = ended(program, WAIT)
    if status != 0:
        fail("exit status %d after declining to save" % status, path)
    if read(path) != ORIGINAL:
        fail("declining to save changed the file", path)
    check_no_journal(state, path)
    if reopen(screen, path, env):
        fail("changes the user declined to save were offered back", path)
    if read(path) != ORIGINAL:
        fail("the file changed after a start with nothing to offer", path)


def two_windows(screen, folder, env, state):
    """Two windows on one file, opened before either is edited: one saves and closes, the
    other is killed later, and its typing still comes back."""
    path = write_script(folder, "twice.sql")
    first = start(path, env)
    first_window = screen.main_window(first)
    second = start(path, env)
    second_window = screen.main_window(second)
    screen.type(first_window, "one ")
    screen.settle(first_window)
    screen.type(second_window, "two ")
    screen.settle(second_window)
    screen.close(first_window)
    screen.answer(screen.question(first, "save question"), "Return")
    if ended(first, WAIT) != 0:
        fail("the first window did not end well after saving", path)
    if read(path) != b"one " + ORIGINAL:
        fail("the first window's save is not its text", path)
    screen.type(second_window, "more ")
    screen.settle(second_window)
    second.kill()
    second.wait()
    if not reopen(screen, path, env):
        fail("the second window's typing was not offered back", path)
    if read(path) != b"two more " + ORIGINAL:
        fail("the second window's typing did not come back", path)
    check_no_journal(state, path)


def recovered_by_number(screen, folder, env, state):
    """`velmora --recover` lists a killed window's journal without a display; `--recover 1`
    opens its text for its file without asking."""
    path = write_script(folder, "listed.sql")
    program = start(path, env)
    window = screen.main_window(program)
    screen.type(window, "listed ")
    screen.settle(window)
    program.kill()
    program.wait()
    headless = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    listing = subprocess.run([program_path, "--recover"], env=headless, capture_output=True,
                             timeout=WAIT)
    lines = listing.stdout.decode().splitlines()
    if listing.returncode != 0 or len(lines) != 1 or not lines[0].startswith("1  ") \
            or not lines[0].endswith("  " + path):
        fail("--recover printed %r (status %d)" % (listing.stdout, listing.returncode), path)
    program = start(path, env, arguments=["--recover", "1"])
    window = screen.main_window(program)
    screen.close(window)
    screen.answer(screen.question(program, "save question"), "Return")
    if ended(program, WAIT) != 0:
        fail("--recover 1 did not end well after saving", path)
    if read(path) != b"listed " + ORIGINAL:
        fail("--recover 1 did not give the typing back", path)
    check_no_journal(state, path)


def main():
    print("seed %d" % seed)
    rng = random.Random(seed)
    state = tempfile.mkdtemp(prefix="velmora-state-")
    folder = tempfile.mkdtemp(prefix="velmora-files-")
    runtime = tempfile.mkdtemp(prefix="velmora-runtime-")
    env = dict(os.environ, XDG_STATE_HOME=state, XDG_RUNTIME_DIR=runtime,
               QT_QPA_PLATFORM="xcb")
    screen = Screen()
    try:
        for run in range(1, 21):
            sent, surely, k = killed_while_typing(screen, folder, env, state, rng, run)
            print("ok: kill -9 run %d: %d keys sent, %d surely handled, %d recovered"
                  % (run, sent, surely, k))
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            signalled(screen, folder, env, state, number)
            print("ok: %s exits with %d, the typing recovered"
                  % (number.name, 128 + number))
        server_killed(screen, folder, env, state)
        print("ok: X server killed, the typing recovered")
        window_destroyed(screen, folder, env, state)
        print("ok: window destroyed by another client, the typing recovered")
        declined(screen, folder, env, state)
        print("ok: declined save leaves no journal, the next start asks nothing")
        two_windows(screen, folder, env, state)
        print("ok: two windows on one file: the one killed after the other saved comes back")
        recovered_by_number(screen, folder, env, state)
        print("ok: --recover lists a killed window's journal and --recover 1 opens it")
    except Fault as fault:
        print("FAIL: %s\n  files kept in %s, state in %s" % (fault, folder, state))
        return 1
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
    for made in (state, folder, runtime):
        shutil.rmtree(made)
    return 0


if __name__ == "__main__":
    sys.exit(main())
