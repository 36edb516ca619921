#!/usr/bin/env python3
"""Tarvelin under a real accessibility bus, driven as a screen reader drives it.

Starts an X server (Xvfb), a D-Bus session with the AT-SPI bus (at-spi2-core), and the real
program with Qt's AT-SPI bridge on; then reads the window through AT-SPI (gi's Atspi) and checks
what assistive tools need. Each check is a function named check_*: a new one is picked up by
itself. Exits 0 when all pass (or some pass and the others cannot run here), 1 when one fails,
77 (SKIPPED) when a part is missing or no check can run.

    a11y_smoke.py PROGRAM [CHECK ...]
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
BOUND = 60.0  # seconds: only keeps a fault from hanging the test


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


class CheckSkipped(Exception):
    """A check that cannot run here; the others still run. With TARVELIN_SKIP_FAILS set (CI,
    where everything is at hand) a skipped check fails the test."""


def may_send_echoes():
    """Whether this user can open an echo socket: the datagram ICMP socket (allowed by
    net.ipv4.ping_group_range) or the raw one (CAP_NET_RAW)."""
    for kind in (socket.SOCK_DGRAM, socket.SOCK_RAW):
        try:
            socket.socket(socket.AF_INET, kind, socket.IPPROTO_ICMP).close()
            return True
        except PermissionError:
            continue
    return False


def wait_for(what, condition, bound=BOUND):
    """Polls condition until it returns something true; fails after bound seconds."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.1)


# ---- the session: X server, D-Bus, accessibility bus, program -------------------------------

class Session:
    """Xvfb, a private D-Bus session and the program; everything ends with the session."""

    def __init__(self, program):
        self.program = program
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="tarvelin-a11y-")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def spawn(self, argv, **kwargs):
        p = subprocess.Popen(argv, **kwargs)
        self.processes.append(p)
        return p

    def start(self):
        # A display nobody uses, nor a server still going away from an earlier run (its lock
        # and socket stay until it has gone): with the first free number an X server picks
        # itself, the program could reach that dying server and abort.
        display = next((str(n) for n in range(90 + os.getpid() % 50, 400)
                        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}")),
                       None)
        if display is None:
            raise AssertionError("no free X display number")
        # -noreset: without it the server starts afresh whenever its last client goes (the
        # check below, the accessibility bus launcher), refusing the program meanwhile.
        self.spawn(["Xvfb", ":" + display, "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   stderr=subprocess.DEVNULL)
        socket_path = f"/tmp/.X11-unix/X{display}"

        def x_server_answers():
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                try:
                    s.connect(socket_path)
                    return True
                except OSError:
                    return False

        wait_for("the X server", x_server_answers, bound=30)
        os.environ["DISPLAY"] = ":" + display

        # A D-Bus session of our own; its bus activates the accessibility bus on demand.
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             check=True, capture_output=True, text=True).stdout.split()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.dbus_pid = int(out[1])
        os.environ["NO_AT_BRIDGE"] = "0"
        # The accessibility bus, started before any client asks for it.
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)

        # The names below are the English ones: the window speaks the desktop's language.
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   LANG="C.UTF-8", LANGUAGE="", LC_ALL="", LC_MESSAGES="")
        if env.get("ASAN_OPTIONS"):
            # Under AddressSanitizer: xkbcommon copies X's keymap names with strndup from buffers
            # without a NUL, which the strict string check flags although strndup stops at its
            # length. The X platform needs it; the other checks stay.
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        self.app = self.spawn([self.program], env=env, cwd=self.home)
        return self

    def end_dbus(self):
        try:
            os.kill(self.dbus_pid, 15)
        except (AttributeError, ProcessLookupError):
            pass


# ---- reading the tree ------------------------------------------------------------------------

def load_atspi():
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError) as e:
        skip(f"Python's AT-SPI binding is missing (Debian packages python3-gi gir1.2-atspi-2.0): {e}")
    return Atspi


def find_application(Atspi, pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(node, depth=0):
    """Every object under node, depth first (menus included: they are children of their bar)."""
    yield node
    if depth > 40:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def states(node):
    return node.get_state_set()


def key_binding(node):
    """The key binding of a node's first action ('' when none)."""
    try:
        action = node.get_action_iface()
        if action and action.get_n_actions() > 0:
            return action.get_key_binding(0) or ""
    except Exception:
        pass
    return ""


class Window:
    """The program's objects as a screen reader sees them."""

    def __init__(self, Atspi, app):
        self.Atspi = Atspi
        self.app = app

    def objects(self, *roles):
        return [n for n in walk(self.app) if not roles or n.get_role() in roles]

    def showing(self, *roles):
        S = self.Atspi.StateType
        return [n for n in self.objects(*roles) if states(n).contains(S.SHOWING)]

    def describe(self, node):
        return f"{node.get_role_name()} '{node.get_name()}'"


# ---- checks ---------------------------------------------------------------------------------

def check_buttons_are_named_and_reachable_by_keyboard(w):
    """Every command button on show has a name, and the keyboard reaches it: in the tab order
    (focusable) or through a shortcut."""
    R = w.Atspi.Role
    S = w.Atspi.StateType
    buttons = w.showing(R.PUSH_BUTTON, R.TOGGLE_BUTTON)
    assert buttons, "no buttons found"
    faults = []
    for b in buttons:
        if not b.get_name():
            faults.append(f"{w.describe(b)}: no accessible name")
        if not states(b).contains(S.FOCUSABLE) and not key_binding(b):
            faults.append(f"{w.describe(b)}: neither focusable nor with a shortcut")
    assert not faults, "; ".join(faults)


def check_menus_have_mnemonics(w):
    """The menu bar's menus carry mnemonics (Alt+letter opens them)."""
    R = w.Atspi.Role
    bars = w.objects(R.MENU_BAR)
    assert bars, "no menu bar"
    faults = []
    for bar in bars:
        for i in range(bar.get_child_count()):
            menu = bar.get_child_at_index(i)
            if menu is not None and not key_binding(menu):
                faults.append(f"{w.describe(menu)}: no mnemonic")
    assert not faults, "; ".join(faults)


def check_host_box_is_named_and_focusable(w):
    R = w.Atspi.Role
    S = w.Atspi.StateType
    boxes = w.showing(R.COMBO_BOX)
    assert boxes, "no host box"
    for box in boxes:
        assert box.get_name(), f"{w.describe(box)}: no accessible name"
        assert states(box).contains(S.FOCUSABLE), f"{w.describe(box)}: not focusable"


def find_named(w, name, *roles):
    return [n for n in w.objects(*roles) if n.get_name() == name]


def press(node):
    action = node.get_action_iface()
    assert action is not None, f"no action on {node.get_role_name()} '{node.get_name()}'"
    action.do_action(0)


def check_z_ping_status_and_rating_are_read(w):
    """After a Ping of this machine (typed into the host box, the button pressed as a screen
    reader user would), the status line reads the outcome and the row's lamp reads its rating in
    words. Runs last: it switches to Advanced mode."""
    R = w.Atspi.Role
    start = 'Tarvelin started.  Press "Link Test" to begin.'
    assert find_named(w, start, R.LABEL, R.STATUS_BAR), "the status line does not read the start text"
    if not find_named(w, "Ping", R.PUSH_BUTTON) or not any(
            n for n in w.showing(R.PUSH_BUTTON) if n.get_name() == "Ping"):
        advanced = wait_for("the Advanced menu item", lambda: find_named(w, "Advanced", R.CHECK_MENU_ITEM, R.MENU_ITEM))
        press(advanced[0])
    ping = wait_for("the Ping button on show",
                    lambda: [n for n in w.showing(R.PUSH_BUTTON) if n.get_name() == "Ping"])
    entries = [n for n in w.objects(R.TEXT, R.ENTRY) if n.get_editable_text_iface() is not None]
    assert entries, "no editable host field"
    editable = entries[0].get_editable_text_iface()
    editable.set_text_contents("127.0.0.1")
    press(ping[0])
    if not may_send_echoes():
        # The status line still reads the outcome; there is no row to rate.
        wait_for("the status line to read the Ping's outcome",
                 lambda: find_named(w, "ICMP general failure", R.LABEL, R.STATUS_BAR))
        raise CheckSkipped("this user may not send echoes (net.ipv4.ping_group_range), so no row's "
                           "rating was read; the status line read \"ICMP general failure\"")
    wait_for("the status line to read the Ping's outcome",
             lambda: find_named(w, "Ping Success", R.LABEL, R.STATUS_BAR))
    rated = wait_for("a row whose lamp reads its rating",
                     lambda: [n for n in w.objects(R.TABLE_CELL, R.TREE_ITEM)
                              if n.get_description() in ("excellent", "good", "average")])
    assert rated


def check_zz_timeline_is_a_window(w):
    """View > Timeline opens a window that assistive tools read as a window (a frame named
    Timeline), not as a filler. Runs after the Ping: it needs the Advanced mode's View menu."""
    R = w.Atspi.Role
    if not find_named(w, "Timeline...", R.MENU_ITEM):
        advanced = wait_for("the Advanced menu item", lambda: find_named(w, "Advanced", R.CHECK_MENU_ITEM, R.MENU_ITEM))
        press(advanced[0])
    item = wait_for("the Timeline menu item", lambda: find_named(w, "Timeline...", R.MENU_ITEM))
    press(item[0])
    wait_for("the timeline as a window", lambda: find_named(w, "Timeline", R.FRAME))
    fillers = find_named(w, "Timeline", R.FILLER)
    assert not fillers, "the timeline reads as a filler"


CHECKS = {name[len("check_"):]: f for name, f in sorted(globals().items()) if name.startswith("check_")}


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    program = argv[1]
    wanted = argv[2:] or list(CHECKS)
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (Debian packages xvfb dbus)")
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        skip("the accessibility bus is missing (Debian package at-spi2-core)")
    Atspi = load_atspi()

    with Session(program) as session:
        try:
            session.start()
            Atspi.init()
            app = wait_for("the program on the accessibility bus",
                           lambda: session.app.poll() is not None and "ended" or find_application(Atspi, session.app.pid))
            if app == "ended":
                raise AssertionError(f"the program ended with status {session.app.returncode}")
            window = Window(Atspi, app)
            wait_for("the program's window", lambda: window.showing(Atspi.Role.FRAME, Atspi.Role.DIALOG))
            failed = skipped = 0
            for name in wanted:
                try:
                    CHECKS[name](window)
                    print(f"PASS {name}")
                except CheckSkipped as e:
                    skipped += 1
                    print(f"SKIPPED {name}: {e}")
                except AssertionError as e:
                    failed += 1
                    print(f"FAIL {name}: {e}")
            if failed or (skipped and os.environ.get("TARVELIN_SKIP_FAILS", "0") not in ("", "0")):
                return 1
            return SKIP if skipped == len(wanted) else 0
        finally:
            session.end_dbus()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
