#!/usr/bin/env python3
"""The idle window's wake-ups beside a busy folder, against a quiet one: the
built program on its own Xvfb under openbox; an Open dialog is shown in a
folder and cancelled, then another process makes and deletes a file there 50
times a second. The folder is the dialog's first, the executable's (a copy of
the program is run from a scratch folder), or, with --elsewhere, one the
dialog was moved to. Prints the inotify watches and folder-listing threads
the process still holds and, for 10 s quiet and 10 s busy (twice,
interleaved), the main thread's voluntary context switches (each a sleep it
was woken from) and the processor time. The goal: at most 10 wake-ups in
10 s, quiet or busy.

Usage: bench/idle_wakeups.py [--elsewhere] [EXECUTABLE]   (default build/Varnholt)
Needs Xvfb, openbox, xdotool and xprop (scripts/setup test installs them).
"""
import functools, os, shutil, subprocess, sys, tempfile, time
print = functools.partial(print, flush=True)

def run(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True).stdout

def wait_for(what, check, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        v = check()
        if v:
            return v
        time.sleep(0.1)
    sys.exit(f"gave up waiting for {what}")

def sleeps(pid):
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])

def cpu_ms(pid):
    """User and system time so far, in milliseconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")


def gatherers(pid):
    """The threads that list folders for a file dialog (Qt names them by class)."""
    n = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            n += open(f"/proc/{pid}/task/{task}/comm").read().startswith("QFileInfoGather")
        except OSError:
            pass
    return n

def watches(pid):
    n = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") == "anon_inode:inotify":
                n += sum(l.startswith("inotify wd:") for l in open(f"/proc/{pid}/fdinfo/{fd}"))
        except OSError:
            pass
    return n

args = sys.argv[1:]
elsewhere = "--elsewhere" in args
args = [a for a in args if a != "--elsewhere"]
exe = os.path.abspath(args[0] if args else
                      os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build",
                                   "Varnholt"))
started = []
with tempfile.TemporaryDirectory(prefix="varnholt-idle-") as home:
    busy = os.path.join(home, "busy")
    os.mkdir(busy)
    open(os.path.join(busy, "seen.txt"), "w").close()
    if not elsewhere:
        # The dialog's first folder is the program's own: run a copy from it.
        shutil.copy(exe, busy)
        exe = os.path.join(busy, os.path.basename(exe))
    try:
        r, w = os.pipe()
        started.append(subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp"], pass_fds=[w], stderr=subprocess.DEVNULL))
        os.close(w)
        display = ":" + os.fdopen(r).readline().strip()
        env = dict(os.environ, DISPLAY=display, HOME=home, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        started.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("openbox", lambda: "window id" in run(env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        app = subprocess.Popen([exe], env=env, cwd=home)
        started.append(app)
        find = lambda name: run(env, "xdotool", "search", "--onlyvisible", "--name", name).split()
        main = wait_for("main window", lambda: find("^Varnholt v"))[0]
        run(env, "xdotool", "windowactivate", "--sync", main)
        time.sleep(1)
        run(env, "xdotool", "key", "ctrl+e")
        wait_for("Open dialog", lambda: find("^Open$"))
        time.sleep(1)
        if elsewhere:
            run(env, "xdotool", "type", "--delay", "30", busy)
            run(env, "xdotool", "key", "Return")
        time.sleep(2)
        # Escape closes the name field's completion first, then the dialog.
        def closed():
            if not find("^Open$"):
                return True
            run(env, "xdotool", "key", "Escape")
            time.sleep(0.5)
        wait_for("the dialog to close", closed)
        time.sleep(2)
        pid = app.pid
        print("the dialog's folder:", "another one" if elsewhere else "its first, the executable's")
        print(f"inotify watches after the dialog closed: {watches(pid)}, "
              f"folder-listing threads: {gatherers(pid)}")
        for label, churn in (("quiet", False), ("busy", True), ("quiet", False), ("busy", True)):
            churner = None
            if churn:
                churner = subprocess.Popen([sys.executable, "-c", f"""
import os, time
p = {os.path.join(busy, 'churn.tmp')!r}
while True:
    open(p, 'w').close()
    os.unlink(p)
    time.sleep(0.02)
"""])
                time.sleep(0.5)
            t0, s0, cpu0 = time.monotonic(), sleeps(pid), cpu_ms(pid)
            time.sleep(10)
            t1, s1, cpu1 = time.monotonic(), sleeps(pid), cpu_ms(pid)
            if churner:
                churner.terminate()
                churner.wait()
            print(f"{label}: {s1 - s0} main-thread wake-ups in {t1 - t0:.1f} s, "
                  f"{cpu1 - cpu0} ms CPU")
    finally:
        for p in reversed(started):
            p.terminate()
            p.wait()
