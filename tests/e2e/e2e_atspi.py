#!/usr/bin/env python3
"""End-to-end test: what a screen reader gets of the window over AT-SPI.

Runs under its own session bus (dbus-run-session, which starts the
accessibility bus on demand) and its own Xvfb under openbox. Starts the
built program with Qt's accessibility bridge on, reads its tree through
pyatspi as a screen reader does, enciphers a file through the two dialogs
with xdotool, and checks that the gauge is a progress bar named "Progress"
with a value from 0 to 100 that rises during the job to 100 and is
announced as it changes, and that the other controls keep their names.
Before the job a password is typed, erased in part and typed over from the
keyboard: no text event and no text call of the field may carry any of its
characters, only as many masks.

Usage: e2e_atspi.py PATH_TO_VARNHOLT
Exits 77 (skipped) when pyatspi, Xvfb, xdotool, xprop or openbox is missing,
or when there is no session bus.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
WAIT = 60.0  # generous: every wait polls and ends as soon as its event comes

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print("SKIP: pyatspi missing (scripts/setup test installs python3-pyatspi)")
    sys.exit(SKIP)


class Failure(Exception):
    pass


def pump(seconds):
    """Lets pyatspi's event listeners run for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def poll(what, check, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        pump(0.05)


def walk(node):
    """Every accessible under node, node first."""
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def password_events(run, main_window, program_node):
    """Types a password as a user does and listens to every text event of the
    program meanwhile: the field's own carry only masks, no event anything
    typed."""
    field = poll("the password field", lambda: next(
        (n for n in walk(program_node) if n.getRoleName() == "password text"), None))
    if field.name != "Password":
        raise Failure(f"the password field is named {field.name!r}")
    typed = "Zq9xy"
    events = []

    def hear(event):
        events.append((event.type, event.source, event.any_data))

    kinds = ("object:text-changed", "object:text-selection-changed",
             "object:text-caret-moved", "object:text-attributes-changed")
    for kind in kinds:
        pyatspi.Registry.registerEventListener(hear, kind)
    try:
        run("xdotool", "windowactivate", "--sync", main_window)
        # Level 1 has the focus at start: Tab to Level 2, tick it, Tab on.
        run("xdotool", "key", "--delay", "50", "Tab", "space", "Tab")
        poll("the field's focus", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
        run("xdotool", "type", "--delay", "50", "Zq9")
        run("xdotool", "key", "--delay", "50", "BackSpace", "shift+Home")
        run("xdotool", "type", "--delay", "50", "xy")

        def changes():
            return [e for e in events if e[0].startswith("object:text-changed")
                    and e[1] == field]
        # Three typed, one erased, the selection typed over: x replaces it.
        poll("the field's text events", lambda: len(changes()) >= 7)
        poll("the field's two characters", lambda: field.queryText().characterCount == 2)
    finally:
        for kind in kinds:
            pyatspi.Registry.deregisterEventListener(hear, kind)
    for kind, source, data in events:
        if isinstance(data, str) and any(c in data for c in typed):
            raise Failure(f"{kind} carries {data!r}")
        if source == field and kind.startswith("object:text-changed") and set(data) != {"*"}:
            raise Failure(f"{kind} carries {data!r}, not masks")
    text = field.queryText()
    for what, value in (("text", text.getText(0, -1)),
                        ("text at 0", text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_CHAR)[0])):
        if any(c in value for c in typed):
            raise Failure(f"the field's {what} is {value!r}")
    print(f"password: {len(events)} text events, none with a typed character")


def main():
    for tool in ("Xvfb", "xdotool", "xprop", "openbox"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} missing")
            return SKIP
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP: no session bus (the test is meant to run under dbus-run-session)")
        return SKIP
    program = os.path.abspath(sys.argv[1])
    started = []
    try:
        with tempfile.TemporaryDirectory(prefix="varnholt-atspi-") as home:
            source = os.path.join(home, "source.bin")
            dest = os.path.join(home, "dest.bin")
            with open(source, "wb") as f:
                f.write(bytes(range(256)) * (3 * 4096))  # 3 MiB: a few seconds of ticks
            read_end, write_end = os.pipe()
            started.append(subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                 "-screen", "0", "1024x768x24"],
                pass_fds=(write_end,), stderr=subprocess.DEVNULL))
            os.close(write_end)
            with os.fdopen(read_end) as f:
                display = ":" + f.readline().strip()
            env = dict(os.environ, DISPLAY=display, HOME=home, QT_QPA_PLATFORM="xcb",
                       LC_ALL="C.UTF-8", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

            def run(*args):
                return subprocess.run(args, env=env, capture_output=True, text=True,
                                      timeout=WAIT).stdout

            started.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
            poll("openbox", lambda: "window id" in run("xprop", "-root",
                                                       "_NET_SUPPORTING_WM_CHECK"))
            app = subprocess.Popen([program], env=env, cwd=home)
            started.append(app)

            def shown(title):
                return run("xdotool", "search", "--onlyvisible", "--pid", str(app.pid),
                           "--name", title).split()

            main_window = poll("the main window", lambda: shown("^Varnholt v"))[0]

            def gauge_of_the_program():
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    program_node = desktop.getChildAtIndex(i)
                    if program_node is None or program_node.get_process_id() != app.pid:
                        continue
                    for node in walk(program_node):
                        if node.getRoleName() == "progress bar":
                            return program_node, node
                return None

            program_node, gauge = poll("the program over AT-SPI", gauge_of_the_program)
            names = {node.name for node in walk(program_node)}
            for name in ("Progress", "Encrypt", "Decrypt", "Password", "Level 1 (Bit Flipper)"):
                if name not in names:
                    raise Failure(f"no control named {name!r}: {sorted(names)}")
            if gauge.name != "Progress":
                raise Failure(f"the progress bar is named {gauge.name!r}")
            try:
                value = gauge.queryValue()
            except NotImplementedError:
                raise Failure("the gauge offers no Value interface") from None
            if (value.minimumValue, value.maximumValue, value.currentValue) != (0, 100, 0):
                raise Failure(f"gauge's value {value.currentValue} in "
                              f"{value.minimumValue}..{value.maximumValue}, not 0 in 0..100")

            password_events(run, main_window, program_node)

            heard = []

            def hear(event):
                if event.source is not None and event.source.getRoleName() == "progress bar":
                    heard.append(event.source.queryValue().currentValue)

            pyatspi.Registry.registerEventListener(hear,
                                                   "object:property-change:accessible-value")

            # A job, started as a user starts one.
            run("xdotool", "windowactivate", "--sync", main_window)
            run("xdotool", "key", "--window", main_window, "ctrl+e")
            for title, name in (("^Open$", source), ("^Save As$", dest)):
                poll(f"the {title.strip('^$')} dialog", lambda: shown(title))
                pump(0.5)
                run("xdotool", "type", "--delay", "20", name)
                pump(0.3)
                run("xdotool", "key", "Return")
            poll("the job's end", lambda: gauge.queryValue().currentValue >= 100, 300)
            poll("the last announcement", lambda: heard and heard[-1] == 100)
            if heard != sorted(heard) or not any(0 < v < 100 for v in heard):
                raise Failure(f"announced values: {heard}")
            # The gauge shows 100 with the last block; the file is closed after.
            poll("the destination in full", lambda: os.path.exists(dest) and
                 os.path.getsize(dest) == os.path.getsize(source))
            print(f"gauge: Value 0..100, {len(heard)} announcements, {heard[:3]} ... {heard[-3:]}")
    except Failure as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        for p in reversed(started):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
    return 0


sys.exit(main())
