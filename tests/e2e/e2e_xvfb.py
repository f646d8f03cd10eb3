#!/usr/bin/env python3
"""End-to-end test: the built program on a real X server, driven with xdotool.

Starts its own Xvfb with a decorating window manager (openbox), starts the
program on it by its lowercase command, checks what the window manager is
told (WM_CLASS against the desktop entry's StartupWMClass, the frame's corner
at (212, 109), no resizing, the title-bar buttons), and works it as a person would:
ticks both levels, types a password, enciphers a file and deciphers the result
through the two file dialogs, opens a source it may not read, gives a FIFO
that a reader waits on as destination, presses Ctrl+D in the source dialog,
asks for help with F1, and exits with Ctrl+X; under openbox it types the full
paths of .txt files, the second source in another folder, the third back. The bytes are checked against
`dd conv=swab` followed by `tr`; the window must carry the application icon.
A second run under a file-size limit must end its job with an error box, keep
what the limit allowed, and live on.

Usage: e2e_xvfb.py PATH_TO_VARNHOLT DESKTOP_ENTRY
Exits 77 (skipped) only when Xvfb, xdotool, xprop/xwininfo (x11-utils) or
openbox is missing.
"""

import ctypes
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
MAIN_TITLE = "Varnholt v0.96b"
APP_TITLE = "Varnholt"
# Generous: the sanitizer build starts slowly and ticks slowly. Every wait polls.
WAIT = 60.0
PASSWORD = "Open Sesame"

# The main window's layout in its client area (the part below the menu bar),
# 146 x 135 pixels; points well inside the controls.
CLIENT_HEIGHT = 135
LEVEL1_AT = (40, 32)
LEVEL2_AT = (40, 48)
PASSWORD_AT = (98, 82)

started = []  # every process this test starts, killed at the end


class Failure(Exception):
    pass


def die_with_test():
    """Runs in each child: it gets SIGTERM if the test itself dies, even by SIGKILL."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start(args, **kwargs):
    proc = subprocess.Popen(args, preexec_fn=die_with_test, **kwargs)
    started.append(proc)
    return proc


def stop_all():
    for proc in reversed(started):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def poll(what, check, timeout=WAIT):
    """Calls check() until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def start_xvfb(log):
    """Starts Xvfb on a free display and returns the display's name."""
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets when its last client leaves, and
    # refuses the connections that arrive meanwhile.
    xvfb = start(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
         "-screen", "0", "1024x768x24"],
        pass_fds=(write_end,),
        stdout=log,
        stderr=subprocess.STDOUT,
    )
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + WAIT
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            raise Failure(f"Xvfb gave no display number (exit status {xvfb.poll()})")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


class Desktop:
    """xdotool on the test's own display."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def xdo(self, *args):
        result = subprocess.run(
            ["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=WAIT
        )
        return result.stdout.split() if result.returncode == 0 else []

    def visible(self, pid):
        # xdotool exits 1 both when nothing matches and when a window went
        # away under its search (an X error on stderr): only the first means
        # none, or a closing popup would make a dialog look gone.
        deadline = time.monotonic() + WAIT
        while True:
            result = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(pid), ""],
                env=self.env, capture_output=True, text=True, timeout=WAIT)
            if result.returncode == 0 or (result.returncode == 1 and not result.stderr.strip()):
                return set(result.stdout.split())
            if time.monotonic() > deadline:
                raise Failure(f"xdotool search keeps failing: {result.stderr.strip()}")
            time.sleep(0.05)

    def title(self, window):
        return " ".join(self.xdo("getwindowname", window))

    def geometry(self, window):
        values = {}
        for line in self.xdo("getwindowgeometry", "--shell", window):
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values

    def icon(self, window):
        """The first window icon given to the window manager: width, height, pixels."""
        result = subprocess.run(
            ["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
            env=self.env,
            capture_output=True,
            text=True,
        )
        numbers = [int(n) for n in re.findall(r"\d+", result.stdout.partition("=")[2])]
        if len(numbers) < 2:
            return 0, 0, []
        width, height = numbers[:2]
        return width, height, numbers[2 : 2 + width * height]

    def focus(self, window):
        self.xdo("windowfocus", "--sync", window)

    def keys(self, window, *keys):
        self.focus(window)
        self.xdo("key", "--clearmodifiers", *keys)

    def type_text(self, window, text):
        self.focus(window)
        self.xdo("type", "--delay", "20", text)

    def click(self, window, x, y):
        self.xdo("mousemove", "--window", window, "--sync", str(x), str(y))
        self.xdo("click", "1")


class Program:
    def __init__(self, desktop, executable, workdir, file_size_limit=None, args=()):
        self.desktop = desktop
        # A stand-in for the desktop's opener records what Help > Contents opens.
        bin_dir = os.path.join(workdir, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        self.opened_log = os.path.join(workdir, "opened.txt")
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.opened_log}'\n")
        os.chmod(opener, 0o755)
        env = dict(
            desktop.env,
            QT_QPA_PLATFORM="xcb",
            # The password's code page follows the language: Windows-1252 here.
            LC_ALL="C.UTF-8",
            HOME=workdir,
            PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
        )
        self.log = open(os.path.join(workdir, "program.log"), "w+")

        def prepare():
            die_with_test()
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        self.proc = subprocess.Popen(
            [executable, *args], env=env, stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=prepare
        )
        started.append(self.proc)
        self.main = poll(f'the window "{MAIN_TITLE}"', self.find_main)
        # Qt keeps a few helper windows of its own; dialogs are what comes new.
        self.baseline = self.desktop.visible(self.proc.pid)

    def find_main(self):
        if self.proc.poll() is not None:
            raise Failure(
                f"the program ended at start-up with status {self.proc.returncode}:\n"
                + self.output()
            )
        for window in self.desktop.visible(self.proc.pid):
            if self.desktop.title(window) == MAIN_TITLE:
                return window
        return None

    def output(self):
        self.log.seek(0)
        return self.log.read()

    def others(self):
        return self.desktop.visible(self.proc.pid) - self.baseline

    def wait_window(self, what, title=None):
        """A new top-level window of the program (a dialog or a message box)."""

        def found():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended (status {self.proc.returncode}) before {what}")
            for window in self.others():
                if title is None or self.desktop.title(window) == title:
                    return window
            return None

        return poll(what, found)

    def wait_gone(self, what, window):
        poll(f"{what} to close", lambda: window not in self.desktop.visible(self.proc.pid))

    def client_point(self, x, y):
        g = self.desktop.geometry(self.main)
        return x, g["HEIGHT"] - CLIENT_HEIGHT + y

    def click_control(self, point):
        self.desktop.click(self.main, *self.client_point(*point))

    def expect_error_box(self, what):
        """An error box: answered with Return; then nothing else is up. (Its
        text is not readable through xdotool; the window tests check it.)"""
        box = self.wait_window(f'an error box titled "{APP_TITLE}" for {what}', APP_TITLE)
        self.desktop.keys(box, "Return")
        self.wait_gone("the error box", box)
        self.expect_alone(f"{what}: after the error box")

    def expect_alone(self, what, shortcut="ctrl+e"):
        """Nothing else comes up: a window that the last command would still
        show is shown before the program reads its next key, so the source
        dialog that the next command opens must come up alone."""
        self.desktop.keys(self.main, shortcut)
        came = poll(f"the source dialog ({what})", self.others)
        if len(came) != 1 or self.desktop.title(next(iter(came))) != "Open":
            titles = ", ".join(self.desktop.title(w) for w in came)
            raise Failure(f"{what}: {titles} came up, not the source dialog alone")
        dialog = next(iter(came))
        self.desktop.keys(dialog, "Escape")
        self.wait_gone("the source dialog", dialog)

    def expect_usable(self, what):
        """The window takes the next command: Ctrl+E opens the source dialog."""
        if self.proc.poll() is not None:
            raise Failure(f"{what}: the program ended with status {self.proc.returncode}")
        self.desktop.keys(self.main, "ctrl+e")
        dialog = self.wait_window(f"the source dialog after {what}")
        self.desktop.keys(dialog, "Escape")
        self.wait_gone("the source dialog", dialog)

    def answer_file_dialog(self, what, path, title=None):
        """Types a full path into the dialog's file name field and accepts it."""
        dialog = self.wait_window(what, title)
        self.desktop.keys(dialog, "ctrl+a")
        self.desktop.type_text(dialog, path)
        self.desktop.keys(dialog, "Return")
        self.wait_gone(what, dialog)

    def open_files(self, paths):
        """Paths of the files the program holds open."""
        fd_dir = f"/proc/{self.proc.pid}/fd"
        names = set()
        try:
            for fd in os.listdir(fd_dir):
                try:
                    names.add(os.readlink(os.path.join(fd_dir, fd)))
                except OSError:
                    pass
        except OSError:
            pass
        return names & set(paths)

    def run_job(self, shortcut, source, dest):
        # By title: under a window manager, its frames count among the new windows.
        self.desktop.keys(self.main, shortcut)
        self.answer_file_dialog(f"the source dialog after {shortcut}", source, "Open")
        self.answer_file_dialog(f"the destination dialog after {shortcut}", dest, "Save As")
        # The job has ended when the program has closed both files again.
        poll(f"the {shortcut} job to write {dest}", lambda: os.path.exists(dest))
        poll(
            f"the {shortcut} job to end",
            lambda: not self.open_files({os.path.realpath(source), os.path.realpath(dest)}),
        )


def shift_of(password):
    return sum(password.encode("cp1252")) % 255


def reference_cipher(plain, out, shift):
    """Level 1 then Level 2, made by dd and tr alone."""
    octal = lambda value: "\\%03o" % value
    to_set = octal(shift) + "-\\377" + (("\\000-" + octal(shift - 1)) if shift else "")
    subprocess.run(
        f"dd if='{plain}' conv=swab status=none | tr '\\000-\\377' '{to_set}' > '{out}'",
        shell=True,
        check=True,
        env=dict(os.environ, LC_ALL="C"),
    )


def make_plain(path):
    # Five full blocks and an odd tail: every byte value, and a last byte
    # without a partner.
    data = bytes((i * 7 + i // 256) % 256 for i in range(5 * 1024 + 123))
    with open(path, "wb") as f:
        f.write(data)
    return data


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_round_trip(program, work):
    plain = os.path.join(work, "plain.bin")
    enciphered = os.path.join(work, "enciphered.bin")
    deciphered = os.path.join(work, "deciphered.bin")
    expected = os.path.join(work, "expected.bin")
    data = make_plain(plain)

    program.click_control(LEVEL1_AT)
    program.click_control(LEVEL2_AT)
    program.click_control(PASSWORD_AT)
    program.desktop.type_text(program.main, PASSWORD)

    program.run_job("ctrl+e", plain, enciphered)
    reference_cipher(plain, expected, shift_of(PASSWORD))
    got = read(enciphered)
    if got != read(expected):
        first = next((i for i, (a, b) in enumerate(zip(got, read(expected))) if a != b), None)
        raise Failure(
            f"enciphered file differs from dd conv=swab | tr: {len(got)} bytes, "
            f"expected {len(data)}; first difference at {first}"
        )
    # dd's swab keeps an odd last byte in place, as the program does; make
    # sure the reference really covered that case.
    if len(data) % 2 != 1 or got[-1] != (data[-1] + shift_of(PASSWORD)) % 256:
        raise Failure("the odd last byte was not kept in place and shifted")

    program.run_job("ctrl+d", enciphered, deciphered)
    if read(deciphered) != data:
        raise Failure("deciphered file differs from the original")
    if read(plain) != data:
        raise Failure("the source was changed")


def check_refused_character(program):
    """Level 2 is on with PASSWORD typed: a password of letters the code page
    lacks is refused when enciphering, before any dialog, and deciphering
    still asks for the files."""
    program.click_control(PASSWORD_AT)
    program.desktop.keys(program.main, "End", *["BackSpace"] * len(PASSWORD))
    program.desktop.type_text(program.main, "\u0434\u043e\u043c")
    program.desktop.keys(program.main, "ctrl+e")
    box = program.wait_window(f'the refusal titled "{APP_TITLE}"', APP_TITLE)
    program.desktop.keys(box, "Return")
    program.wait_gone("the refusal", box)
    program.expect_alone("deciphering with that password", "ctrl+d")
    program.click_control(PASSWORD_AT)
    program.desktop.keys(program.main, "End", *["BackSpace"] * 3)
    program.desktop.type_text(program.main, PASSWORD)


def check_typed_text_names(program, work):
    # A keyboard user's day in their home folder: text files, full paths
    # typed; the second command's source in a subfolder of the first's, the
    # third's back in the first folder. Every typed name must be taken at once.
    folder = os.path.join(work, "archive")
    other = os.path.join(folder, "old")
    os.makedirs(other)
    plain = os.path.join(folder, "letter.txt")
    enciphered = os.path.join(other, "letter.txt")
    deciphered = os.path.join(other, "letter-again.txt")
    data = make_plain(plain)
    program.run_job("ctrl+e", plain, enciphered)
    program.run_job("ctrl+d", enciphered, deciphered)
    if read(deciphered) != data:
        raise Failure("the text file did not come back byte for byte")
    note = os.path.join(folder, "note.txt")
    make_plain(note)
    program.run_job("ctrl+e", note, os.path.join(other, "note.txt"))


def check_unreadable_source(program, work):
    # A pipe is no file the program may read, for root as for anyone.
    fifo = os.path.join(work, "pipe")
    dest = os.path.join(work, "never.bin")
    os.mkfifo(fifo)
    program.desktop.keys(program.main, "ctrl+e")
    program.answer_file_dialog("the source dialog for the pipe", fifo)
    box = program.wait_window(f'an error box titled "{APP_TITLE}"', APP_TITLE)
    program.desktop.keys(box, "Return")
    program.wait_gone("the error box", box)
    # No destination dialog may follow.
    program.expect_alone("after the error box for the pipe")
    if os.path.exists(dest) or program.open_files({fifo}):
        raise Failure("the failed command left something behind")


def check_fifo_destination(program, work):
    # A reader waits on the FIFO: the program must neither block on it nor
    # die of SIGPIPE when the reader goes; it refuses it before writing.
    source = os.path.join(work, "big.txt")
    with open(source, "wb") as f:
        f.write(bytes(range(256)) * 1200)
    fifo = os.path.join(work, "f.txt")
    os.mkfifo(fifo)
    reader = start(["sh", "-c", f"head -c 10000 <'{fifo}' >/dev/null"])
    program.desktop.keys(program.main, "ctrl+e")
    program.answer_file_dialog("the source dialog", source)
    dialog = program.wait_window("the destination dialog")
    program.desktop.keys(dialog, "ctrl+a")
    program.desktop.type_text(dialog, fifo)
    program.desktop.keys(dialog, "Return")
    # The dialog asks before replacing what exists: Yes. The question has a
    # title of its own; the name completer's list, which may show up beside
    # it on a slow machine, carries the application's, and must not get the
    # key.
    def question():
        asked = [
            w for w in program.others() - {dialog}
            if program.desktop.title(w) not in ("", APP_TITLE)
        ]
        return asked[0] if asked else None

    prompt = poll("the replace prompt", question)
    program.desktop.keys(prompt, "alt+y")
    program.wait_gone("the replace prompt", prompt)
    program.wait_gone("the destination dialog", dialog)
    program.expect_error_box("a FIFO as destination")
    if program.open_files({source, fifo}):
        raise Failure("the refused command left a file open")
    reader.terminate()
    program.expect_usable("the refused FIFO")


def check_ctrl_d_in_the_dialog(program, work):
    # Ctrl+D is the Decrypt key; in a file dialog it must not offer to delete.
    victim = os.path.join(work, "victim.txt")
    with open(victim, "w") as f:
        f.write("keep me")
    program.desktop.keys(program.main, "ctrl+e")
    dialog = program.wait_window("the source dialog")
    program.desktop.keys(dialog, "ctrl+a")
    program.desktop.type_text(dialog, victim)
    # The name's completion comes up once the list has found and selected
    # the typed file (it carries the application's title).
    def completion():
        return {w for w in program.others() - {dialog} if program.desktop.title(w) == APP_TITLE}
    popup = poll("the name's completion", completion)
    program.desktop.keys(dialog, "ctrl+d")
    # One more letter, read after Ctrl+D: the completion goes (no name
    # matches), unless a question that Ctrl+D raised has taken the keys.
    program.desktop.type_text(dialog, "x")

    def asked_or_read():
        asked = [w for w in program.others() - {dialog}
                 if program.desktop.title(w) not in ("", APP_TITLE)]
        return asked or not (completion() & popup) and ["read"]
    asked = [w for w in poll("the key after Ctrl+D", asked_or_read) if w != "read"]
    for window in asked:
        program.desktop.keys(window, "Escape")
    program.desktop.keys(dialog, "Escape")
    program.wait_gone("the source dialog", dialog)
    if asked or not os.path.exists(victim):
        titles = ", ".join(program.desktop.title(w) for w in asked)
        raise Failure(f"Ctrl+D in the source dialog asked something ({titles}) or deleted the file")


def check_file_size_limit(desktop, executable, work):
    # A limit of 100,000 bytes and a 300,000-byte source: an error box ("Disk
    # full.") and the program lives on, rather than dying of SIGXFSZ.
    limited = os.path.join(work, "limited")
    os.mkdir(limited)
    source = os.path.join(limited, "source.txt")
    dest = os.path.join(limited, "dest.txt")
    with open(source, "wb") as f:
        f.write(bytes(range(250)) * 1200)
    program = Program(desktop, executable, limited, file_size_limit=100000)
    program.desktop.keys(program.main, "ctrl+e")
    program.answer_file_dialog("the source dialog", source)
    program.answer_file_dialog("the destination dialog", dest)
    program.expect_error_box("the file-size limit")
    if read(source) != bytes(range(250)) * 1200:
        raise Failure("the source was changed")
    if os.path.getsize(dest) != 100000:
        raise Failure(f"the destination holds {os.path.getsize(dest)} bytes, not the 100000 allowed")
    if program.open_files({source, dest}):
        raise Failure("the job left a file open")
    program.expect_usable("Disk full")
    check_exit(program)


def xprop(desktop, window, prop):
    """The property's value: after "=", or the indented lines after ":"."""
    result = subprocess.run(
        ["xprop", "-id", window, prop], env=desktop.env, capture_output=True, text=True
    )
    head, eq, value = result.stdout.partition("=")
    return value.strip() if eq and "\n" not in head else result.stdout.partition(":")[2]


def numbers(text):
    return [int(n, 0) for n in re.findall(r"0x[0-9a-f]+|\d+", text)]


def client_corner(desktop, window):
    out = subprocess.run(
        ["xwininfo", "-id", window], env=desktop.env, capture_output=True, text=True
    ).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
    return x, y


def frame_corner(desktop, window):
    def framed():
        extents = numbers(xprop(desktop, window, "_NET_FRAME_EXTENTS"))
        return extents if len(extents) == 4 and any(extents) else None

    left, _, top, _ = poll("the window manager to frame the window", framed)
    x, y = client_corner(desktop, window)
    return x - left, y - top


# Motif hints: flags (functions, decorations), functions move + close, and
# border + title, with the window menu for the main window only.
MAIN_MOTIF = [0x3, 0x24, 0x1A, 0, 0]
ABOUT_MOTIF = [0x3, 0x24, 0x0A, 0, 0]


def check_fixed_size(desktop, window, what):
    before = desktop.geometry(window)
    hints = xprop(desktop, window, "WM_NORMAL_HINTS")
    low = re.search(r"minimum size: (\d+) by (\d+)", hints)
    high = re.search(r"maximum size: (\d+) by (\d+)", hints)
    if not low or not high or low.groups() != high.groups():
        raise Failure(f"the {what} does not tell the window manager a fixed size: {hints}")
    allowed = xprop(desktop, window, "_NET_WM_ALLOWED_ACTIONS")
    for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ"):
        if action in allowed:
            raise Failure(f"the window manager allows the {what} {action}: {allowed}")
    # --sync waits for the resize itself (xdotool gives up after a while when
    # none comes): a resize that the window manager allowed shows here.
    desktop.xdo("windowsize", "--sync", window, "400", "300")
    after = desktop.geometry(window)
    if (after["WIDTH"], after["HEIGHT"]) != (before["WIDTH"], before["HEIGHT"]):
        raise Failure(f"the {what} was resized to {after['WIDTH']}x{after['HEIGHT']}")


def check_window_manager(program, desktop_entry):
    desktop = program.desktop
    main = program.main
    with open(desktop_entry) as f:
        wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
    got = re.findall(r'"([^"]*)"', xprop(desktop, main, "WM_CLASS"))
    if len(got) != 2 or got[1] != wm_class:
        raise Failure(f"WM_CLASS is {got}; the desktop entry's StartupWMClass is {wm_class}")
    try:
        poll("the frame's corner", lambda: frame_corner(desktop, main) == (212, 109), timeout=WAIT)
    except Failure:
        raise Failure(f"the frame's corner is at {frame_corner(desktop, main)}, not (212, 109)")
    motif = numbers(xprop(desktop, main, "_MOTIF_WM_HINTS"))
    if motif != MAIN_MOTIF:
        raise Failure(f"main window _MOTIF_WM_HINTS {motif}, expected {MAIN_MOTIF}")
    check_fixed_size(desktop, main, "main window")
    if frame_corner(desktop, main) != (212, 109):
        raise Failure("the main window moved")

    desktop.keys(main, "ctrl+a")
    about = program.wait_window("the About box", "About")
    motif = numbers(xprop(desktop, about, "_MOTIF_WM_HINTS"))
    if motif != ABOUT_MOTIF:
        raise Failure(f"About box _MOTIF_WM_HINTS {motif}, expected {ABOUT_MOTIF}")
    check_fixed_size(desktop, about, "About box")
    g = desktop.geometry(about)
    if (g["WIDTH"], g["HEIGHT"]) != (332, 156):
        raise Failure(f"the About box is {g['WIDTH']}x{g['HEIGHT']}, not 332x156")
    desktop.keys(about, "Escape")
    program.wait_gone("the About box", about)


def check_help(program, executable):
    # The build tree keeps the help page beside the executable.
    expected = "file://" + os.path.join(os.path.dirname(executable), "varnholt.html")
    program.desktop.keys(program.main, "F1")
    log = program.opened_log
    opened = poll("F1 to open the help page", lambda: os.path.exists(log) and read(log).split())
    if opened != [expected.encode()]:
        raise Failure(f"F1 asked the desktop to open {opened}, expected {expected}")


def check_exit(program):
    program.desktop.keys(program.main, "ctrl+x")
    try:
        status = program.proc.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("Ctrl+X did not end the program")
    if status != 0:
        raise Failure(f"the program ended with status {status}")


def check_no_display(executable):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    result = subprocess.run([executable], env=env, capture_output=True, text=True, timeout=120)
    lines = result.stderr.splitlines()
    if result.returncode != 1 or len(lines) != 1 or "no display" not in lines[0] or result.stdout:
        raise Failure(f"without a display: status {result.returncode}, said {result.stderr!r}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    # Not resolved: the program is started by the lowercase link.
    executable = os.path.abspath(sys.argv[1])
    desktop_entry = sys.argv[2]
    tools = ("Xvfb", "xdotool", "xprop", "xwininfo", "openbox")
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)")
        return SKIP

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    program = None
    xvfb_log = None
    with tempfile.TemporaryDirectory(prefix="varnholt-e2e-") as work:
        try:
            xvfb_log = open(os.path.join(work, "xvfb.log"), "w+")
            check_no_display(executable)
            print("ok: without a display, one sentence and exit status 1")
            desktop = Desktop(start_xvfb(xvfb_log))
            # Qt's own options would rename and mirror the window; the program
            # takes none, so the window is found by its own title.
            program = Program(desktop, executable, work, args=("-qwindowtitle", "Foo", "-reverse"))
            print("ok: Qt's command-line options are ignored")
            width, height, pixels = desktop.icon(program.main)
            if width == 0 or not any(pixels):
                raise Failure("the main window has no window icon")
            print("ok: the main window shows the application icon")
            check_round_trip(program, work)
            print("ok: Ctrl+E and Ctrl+D through the dialogs give dd|tr's bytes and back")
            check_refused_character(program)
            print("ok: a password character outside the code page is refused before any dialog")
            check_unreadable_source(program, work)
            print("ok: an unreadable source gives an error box and no destination")
            check_fifo_destination(program, work)
            print("ok: a FIFO with a reader as destination is refused; the window goes on")
            check_ctrl_d_in_the_dialog(program, work)
            print("ok: Ctrl+D in the source dialog deletes nothing and asks nothing")
            check_help(program, executable)
            print("ok: F1 hands the help page beside the executable to xdg-open")
            check_exit(program)
            print("ok: Ctrl+X ends the program")
            check_file_size_limit(desktop, executable, work)
            print("ok: under a file-size limit the job ends with Disk full; the program lives on")
            left = os.path.join(work, ".config", "QtProject.conf")
            if os.path.exists(left):
                raise Failure(f"the program left settings behind: {left}")
            print("ok: no settings file written")

            # Again under a decorating window manager, from the start.
            start(["openbox", "--sm-disable"], env=desktop.env, stdout=xvfb_log,
                  stderr=subprocess.STDOUT)
            poll("openbox to take the screen", lambda: "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=desktop.env,
                capture_output=True, text=True).stdout)
            wm_work = os.path.join(work, "openbox")
            os.mkdir(wm_work)
            program = Program(desktop, executable, wm_work)
            check_window_manager(program, desktop_entry)
            print("ok: under openbox: WM_CLASS matches StartupWMClass; the frame's corner at "
                  "(212, 109); no resizing; close box (and window menu) only")
            if os.environ.get("VARNHOLT_E2E_SCREENSHOT"):
                subprocess.run(["import", "-window", "root", os.environ["VARNHOLT_E2E_SCREENSHOT"]],
                               env=desktop.env)
            check_exit(program)

            # A user's own home folder, fresh, as the program sees it at login.
            with tempfile.TemporaryDirectory(prefix="varnholt-e2e-home-") as home:
                program = Program(desktop, executable, home)
                check_typed_text_names(program, home)
                print("ok: under openbox: typed .txt names are taken, in a folder, its "
                      "subfolder and back")
                check_exit(program)
            return 0
        except Failure as failure:
            print(f"FAIL: {failure}")
            if program:
                print("program output:\n" + program.output())
            xvfb_log.seek(0)
            print("Xvfb output:\n" + xvfb_log.read())
            return 1
        finally:
            stop_all()


if __name__ == "__main__":
    sys.exit(main())
