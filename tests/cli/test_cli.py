#!/usr/bin/env python3
"""varnholt-cli driven as a user or a script would: its bytes against the
window's cipher job, its errors and exit codes, signals, batches, recover and
the progress line. Run by CTest with VARNHOLT_CLI and VARNHOLT_REFERENCE_JOB
set to the built executables; give a group name (a class below) to run one."""
import glob
import gzip
import io
import itertools
import os
import pty
import random
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import zipfile
import zlib

CLI = os.environ.get("VARNHOLT_CLI", "")
REFERENCE = os.environ.get("VARNHOLT_REFERENCE_JOB", "")

PASSWORD = "Varnholt"  # sum 846, shift 81
PASSWORD_SUM = 846
SHIFT = 81

LEVEL_MIXES = [(False, False), (True, False), (False, True), (True, True)]


def run(args, **kwargs):
    if "input" not in kwargs:
        kwargs.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run([CLI, *args], capture_output=True, **kwargs)


def level_args(level1, level2):
    return (["-1"] if level1 else []) + (["-2"] if level2 else [])


def drain_terminal(master):
    """Everything a pseudo-terminal's other side wrote, once it has closed;
    closes the master."""
    output = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the other side is gone
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    return output


def encipher(data, level1, shift):
    """The format in a few lines, for making samples and checking small cases."""
    data = bytearray(data)
    if level1:
        for k in range(0, len(data) - 1, 2):
            data[k], data[k + 1] = data[k + 1], data[k]
    return bytes((b + shift) % 256 for b in data)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="varnholt-cli-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def leftovers(self):
        return [n for n in os.listdir(self.dir) if ".varnholt-" in n]

    def preloaded(self, variable):
        """An environment with the test library that variable names preloaded,
        or the test skipped where the build made none."""
        shim = os.environ.get(variable, "")
        if not shim:
            self.skipTest(f"{variable} is not set")
        env = dict(os.environ, LD_PRELOAD=shim)
        # A sanitized build's runtime must otherwise come first.
        env["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        return env

    def reference(self, direction, level1, level2, source):
        out = source + f".ref-{direction}-{int(level1)}{int(level2)}"
        subprocess.run([REFERENCE, direction, str(int(level1)), str(int(level2)),
                        str(PASSWORD_SUM), source, out], check=True)
        with open(out, "rb") as f:
            return f.read()


class CipherOutput(Scratch):
    def test_bytes_equal_the_window_job_for_every_mix_direction_and_size(self):
        password_file = self.write("pw", PASSWORD.encode() + b"\n")
        rng = random.Random(1)
        for size in [0, 1, 1023, 1024, 1025, 2**20 + 1, 3 * 2**20 + 7]:
            source = self.write(f"plain-{size}", rng.randbytes(size))
            for direction in ("encrypt", "decrypt"):
                for level1, level2 in LEVEL_MIXES:
                    with self.subTest(size=size, direction=direction, level1=level1, level2=level2):
                        dest = self.path(f"out-{size}-{direction}-{int(level1)}{int(level2)}")
                        pw = ["--password-file", password_file] if level2 else []
                        r = run([direction, *level_args(level1, level2), *pw, source, dest])
                        if not (level1 or level2):
                            # A copy equal to its source is no success: refused.
                            self.assertEqual(r.returncode, 2, r.stderr)
                            self.assertIn(b"-1, -2", r.stderr)
                            self.assertFalse(os.path.exists(dest))
                            continue
                        self.assertEqual(r.returncode, 0, r.stderr)
                        self.assertEqual(r.stdout, b"")
                        with open(dest, "rb") as f:
                            got = f.read()
                        self.assertEqual(got, self.reference(direction, level1, level2, source))

    def test_equals_dd_swab_and_tr(self):
        source = self.write("plain", random.Random(2).randbytes(2**20 + 3))
        table = "".join(f"\\{(b + SHIFT) % 256:03o}" for b in range(256))
        expected = subprocess.run(
            f"dd if='{source}' conv=swab bs=64k status=none | tr '\\000-\\377' '{table}'",
            shell=True, capture_output=True, check=True).stdout
        r = run(["encrypt", "-1", "-2", "--shift", str(SHIFT), source, "-"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, expected)

    def test_pipe_round_trip_with_reads_of_odd_sizes(self):
        # A pipe hands over whatever was written: odd counts must not shift
        # the pairs against the file's start.
        data = random.Random(3).randbytes(300_001)
        source = self.write("plain", data)
        encrypt = subprocess.Popen([CLI, "encrypt", "-1", "-2", "--shift", str(SHIFT), "-", "-"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        decrypt = subprocess.Popen([CLI, "decrypt", "-1", "-2", "--shift", str(SHIFT), "-", "-"],
                                   stdin=encrypt.stdout, stdout=subprocess.PIPE)
        encrypt.stdout.close()
        # Read while writing, or the full pipes would stop all three.
        result = []
        reader = threading.Thread(target=lambda: result.append(decrypt.stdout.read()))
        reader.start()
        tee = subprocess.Popen([CLI, "encrypt", "-1", "-2", "--shift", str(SHIFT), "-",
                                self.path("piped")], stdin=subprocess.PIPE)
        at, sizes = 0, [1, 3, 4095, 7, 65537, 1, 2, 99999]
        for i in range(10_000):
            if at >= len(data):
                break
            n = sizes[i % len(sizes)]
            for p in (encrypt, tee):
                p.stdin.write(data[at:at + n])
                p.stdin.flush()
            at += n
            time.sleep(0.001)
        encrypt.stdin.close()
        tee.stdin.close()
        reader.join()
        self.assertEqual(result, [data])
        for p in (encrypt, decrypt, tee):
            self.assertEqual(p.wait(), 0)
        self.assertEqual(self.read("piped"), encipher(data, True, SHIFT))

    def test_every_read_lands_on_an_aligned_buffer(self):
        # Reads into a buffer off a 64-byte boundary run at a fraction of the
        # speed on some processors; an odd byte waiting for its partner must
        # not move the reads that follow it.
        env = self.preloaded("VARNHOLT_READ_ALIGNMENT")
        data = random.Random(4).randbytes(3 * 2**20 + 1)
        source = self.write("plain", data)
        text = b"The quick brown fox jumps over the lazy dog.\n" * 20000
        enciphered = self.write("text.v", encipher(text, True, SHIFT))
        shift = ["--shift", str(SHIFT)]
        for name, args, expected in (
                ("a file", ["encrypt", "-1", "-2", *shift, source, "-"],
                 encipher(data, True, SHIFT)),
                ("a pipe in odd pieces", ["encrypt", "-1", "-2", *shift, "-", "-"],
                 encipher(data, True, SHIFT)),
                ("decrypt --auto after its sample", ["decrypt", "--auto", enciphered, "-"], text)):
            with self.subTest(name):
                p = subprocess.Popen([CLI, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
                result = []
                readers = [threading.Thread(target=lambda s=s: result.append((s, s.read())))
                           for s in (p.stdout, p.stderr)]
                for t in readers:
                    t.start()
                if "-" in args[-2:-1]:
                    at = 0
                    for n in itertools.cycle([1, 65536, 3, 262143, 2]):
                        if at >= len(data):
                            break
                        p.stdin.write(data[at:at + n])
                        p.stdin.flush()
                        at += n
                        time.sleep(0.001)
                p.stdin.close()
                for t in readers:
                    t.join()
                out = dict(result)
                self.assertEqual(p.wait(), 0, out[p.stderr])
                self.assertNotIn(b"unaligned read", out[p.stderr])
                self.assertEqual(out[p.stdout], expected)

    def test_force_replaces_an_existing_destination_keeping_its_mode(self):
        source = self.write("plain", b"abcdef")
        dest = self.write("dest", b"old content")
        os.chmod(dest, 0o640)
        r = run(["encrypt", "-1", "--force", source, dest])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("dest"), b"badcfe")
        self.assertEqual(os.stat(dest).st_mode & 0o777, 0o640)
        self.assertEqual(self.leftovers(), [])

    def test_force_through_a_symbolic_link_writes_the_file_it_names(self):
        source = self.write("plain", b"abcdef")
        os.mkdir(self.path("elsewhere"))
        target = self.write("elsewhere/target", b"old content")
        os.chmod(target, 0o640)
        os.symlink("elsewhere/target", self.path("link"))
        r = run(["encrypt", "-1", "--force", source, self.path("link")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.readlink(self.path("link")), "elsewhere/target")
        self.assertEqual(self.read("elsewhere/target"), b"badcfe")
        self.assertEqual(os.stat(target).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.path("elsewhere"))), ["target"])
        self.assertEqual(self.leftovers(), [])


class Passwords(Scratch):
    def expect_shift(self, args, shift, **kwargs):
        source = self.path("plain")
        r = run(["encrypt", "-2", *args, source, "-"], **kwargs)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, encipher(self.data, False, shift))

    def setUp(self):
        super().setUp()
        self.data = bytes(range(256)) * 4
        self.write("plain", self.data)

    def test_each_password_source_gives_the_windows_shift(self):
        # First line only, without its line end, whatever the line end.
        self.write("pw-lf", b"Varnholt\nsecond line\n")
        self.write("pw-crlf", b"Varnholt\r\n")
        self.write("pw-bare", b"Varnholt")
        for name in ("pw-lf", "pw-crlf", "pw-bare"):
            with self.subTest(name):
                self.expect_shift(["--password-file", self.path(name)], SHIFT)
        self.expect_shift(["--password-stdin"], SHIFT, input=b"Varnholt\n")
        self.expect_shift(["--shift", str(SHIFT)], SHIFT)
        self.expect_shift(["--shift", "254"], 254)

    def test_unusable_passwords_are_refused_not_taken_as_shift_0(self):
        # Each would otherwise give shift 0: the "enciphered" file would be
        # the plain file.
        self.write("pw-empty", b"")
        self.write("pw-blank", b"\n")
        self.write("pw-crlf", b"\r\nsecond")
        self.write("pw-latin1", b"caf\xe9\n")
        self.write("pw-cyrillic", "aЖ".encode())
        cases = [
            (["--password-file", self.path("pw-empty")], None, "empty password"),
            (["--password-file", self.path("pw-blank")], None, "empty password"),
            (["--password-file", self.path("pw-crlf")], None, "empty password"),
            (["--password-stdin"], b"", "empty password"),
            (["--password-stdin"], b"\n", "empty password"),
            (["--password-file", self.path("pw-latin1")], None, "not valid UTF-8"),
            (["--password-stdin"], b"caf\xe9", "not valid UTF-8"),
            (["--password-file", self.path("pw-cyrillic")], None,
             "the password's 2nd character is not in windows-1252"),
        ]
        for args, stdin, text in cases:
            with self.subTest(args=args, stdin=stdin):
                r = run(["encrypt", "-2", *args, self.path("plain"), self.path("out")],
                        **({"input": stdin} if stdin is not None else {}))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(text, r.stderr.decode())
                self.assertFalse(os.path.exists(self.path("out")))
                self.assertEqual(r.stdout, b"")

    def test_code_page_decides_the_bytes_of_a_non_ascii_password(self):
        # "Ж" is 0xC6 in windows-1251 and missing ('?', 63) in windows-1252;
        # "ő" is 0xF5 in windows-1250.
        self.write("pw", "aЖ".encode() + b"\n")
        self.write("pw-hu", "ő".encode())
        cases = [
            (["--codepage", "windows-1251"], (ord("a") + 0xC6) % 255),
            (["--codepage", "CP1251"], (ord("a") + 0xC6) % 255),
        ]
        for extra, shift in cases:
            with self.subTest(extra):
                self.expect_shift(["--password-file", self.path("pw"), *extra], shift)
        self.expect_shift(["--password-file", self.path("pw-hu"), "--codepage", "1250"], 0xF5)
        # Deciphering takes '?' for a character the page lacks, as the window
        # enciphered it, and says so.
        enciphered = self.write("enc", encipher(self.data, False, ord("a") + 63))
        r = run(["decrypt", "-2", "--password-file", self.path("pw"), enciphered, "-"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, self.data)
        self.assertIn(b"the password's 2nd character is not in windows-1252", r.stderr)
        self.assertIn(b"'?'", r.stderr)

    def test_default_code_page_follows_the_language_of_the_locale(self):
        # As the window: LC_ALL, else LC_CTYPE, else LANG; --codepage wins.
        # 'Ж' is in windows-1251 only: another page refuses it, naming itself.
        self.write("pw", "aЖ".encode() + b"\n")
        bare = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG")}
        cyrillic = (ord("a") + 0xC6) % 255
        cases = [
            ({}, [], b"windows-1252"),
            ({"LANG": "C"}, [], b"windows-1252"),
            ({"LANG": "ru_RU.UTF-8"}, [], cyrillic),
            ({"LANG": "de_DE.UTF-8", "LC_CTYPE": "uk_UA.UTF-8"}, [], cyrillic),
            ({"LANG": "ru_RU.UTF-8", "LC_ALL": "pl_PL.UTF-8"}, [], b"windows-1250"),
            ({"LANG": "ru_RU.UTF-8"}, ["--codepage", "windows-1252"], b"windows-1252"),
        ]
        for locale, extra, expected in cases:
            with self.subTest(locale=locale, extra=extra):
                env = {**bare, **locale}
                if isinstance(expected, int):
                    self.expect_shift(["--password-file", self.path("pw"), *extra], expected, env=env)
                else:
                    r = run(["encrypt", "-2", "--password-file", self.path("pw"), *extra,
                             self.path("plain"), "-"], env=env)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertEqual(r.stdout, b"")
                    self.assertIn(expected, r.stderr)

    def terminal_session(self, args, answers, at_prompt=None, environment=None):
        """Runs the command on a new pseudo-terminal, typing the answers at
        each prompt; returns (exit status, all terminal output). at_prompt(group,
        fd) runs once at the first prompt, before any answer, with the
        program's process group."""
        pid, fd = pty.fork()
        if pid == 0:
            # A small job-control shell: the program runs in its own
            # foreground process group, which a terminal can stop.
            child = os.fork()
            if child == 0:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(0, os.getpgrp())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                os.execve(CLI, [CLI, *args], {**os.environ, **(environment or {})})
            while True:
                _, status = os.waitpid(child, os.WUNTRACED)
                if not os.WIFSTOPPED(status):
                    break
            code = os.waitstatus_to_exitcode(status)
            os._exit(code if code >= 0 else 128 - code)
        output = b""
        answered = 0
        pending = list(answers)
        while True:
            ready, _, _ = select.select([fd], [], [], 60)
            if not ready:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                self.fail(f"no answer from the terminal session: {output!r}")
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
            if at_prompt and output.rstrip().endswith(b":"):
                at_prompt(os.tcgetpgrp(fd), fd)
                at_prompt = None
            # Answer each prompt once: only text after the last answer counts.
            if pending and output[answered:].rstrip().endswith(b":"):
                os.write(fd, pending.pop(0) + b"\n")
                answered = len(output)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        code = os.waitstatus_to_exitcode(status)
        return (code if code <= 128 else 128 - code), output

    def test_terminal_prompt_asks_twice_when_enciphering_and_hides_the_password(self):
        status, output = self.terminal_session(
            ["encrypt", "-2", self.path("plain"), self.path("out")], [b"Varnholt", b"Varnholt"])
        self.assertEqual(status, 0, output)
        self.assertIn(b"Repeat password:", output)
        self.assertNotIn(b"Varnholt", output)
        self.assertEqual(self.read("out"), encipher(self.data, False, SHIFT))

        status, output = self.terminal_session(
            ["decrypt", "-2", self.path("out"), self.path("back")], [b"Varnholt"])
        self.assertEqual(status, 0, output)
        self.assertNotIn(b"Repeat", output)
        self.assertEqual(self.read("back"), self.data)

        status, output = self.terminal_session(
            ["encrypt", "-2", self.path("plain"), self.path("typo")], [b"Varnholt", b"Varnholz"])
        self.assertEqual(status, 1, output)
        self.assertIn(b"varnholt-cli: the passwords do not match", output)
        self.assertFalse(os.path.exists(self.path("typo")))

        status, output = self.terminal_session(
            ["encrypt", "-2", self.path("plain"), self.path("empty")], [b"", b""])
        self.assertEqual(status, 1, output)
        self.assertIn(b"empty password", output)
        self.assertFalse(os.path.exists(self.path("empty")))

    def test_a_character_the_code_page_lacks_is_named_by_position_never_shown(self):
        # Typed without echo, the password must not come back on stderr: the
        # refusal and the warning name where the characters are, not what.
        password = "Жa€ук".encode()
        self.write("pw", password + b"\n")
        enciphered = self.write("enc", encipher(self.data, False, (ord("a") + 3 * 63 + 0x80) % 255))
        refusal = b"the password's 1st, 4th and 5th characters are not in windows-1250"
        sessions = [
            ("file", run(["encrypt", "-2", "--codepage", "1250", "--password-file",
                          self.path("pw"), self.path("plain"), self.path("out")]), 1, refusal),
            ("stdin", run(["encrypt", "-2", "--codepage", "1250", "--password-stdin",
                           self.path("plain"), self.path("out")], input=password), 1, refusal),
            ("deciphering", run(["decrypt", "-2", "--codepage", "1250", "--password-file",
                                 self.path("pw"), enciphered, self.path("out")]), 0,
             refusal + b"; taken as '?'"),
        ]
        for name, r, status, text in sessions:
            with self.subTest(name):
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(text, r.stderr)
                self.assertEqual(r.stdout, b"")
                for shown in ("Ж", "у", "к", "U+04"):
                    self.assertNotIn(shown.encode(), r.stderr)
        self.assertEqual(self.read("out"), self.data)
        os.unlink(self.path("out"))
        status, output = self.terminal_session(
            ["encrypt", "-2", "--codepage", "1250", self.path("plain"), self.path("out")],
            [password, password])
        self.assertEqual(status, 1, output)
        self.assertIn(refusal, output)
        for shown in ("Ж", "у", "к", "U+04"):
            self.assertNotIn(shown.encode(), output)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_terminal_input_in_the_terminals_own_character_set(self):
        # A Latin-1 terminal sends "é" as the one byte 0xE9.
        if not shutil.which("localedef"):
            self.skipTest("no localedef")
        locales = self.path("locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                               os.path.join(locales, "de_DE.ISO-8859-1")], capture_output=True)
        if not os.path.exists(os.path.join(locales, "de_DE.ISO-8859-1")):
            self.skipTest(f"cannot make a Latin-1 locale: {made.stderr!r}")
        environment = {"LOCPATH": locales, "LC_ALL": "de_DE.ISO-8859-1"}
        status, output = self.terminal_session(
            ["encrypt", "-2", self.path("plain"), self.path("latin1")], [b"caf\xe9", b"caf\xe9"],
            environment=environment)
        self.assertEqual(status, 0, output)
        self.assertEqual(self.read("latin1"),
                         encipher(self.data, False, sum(b"caf\xe9") % 255))

    def wait_for_echo(self, fd, on):
        import termios
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if bool(termios.tcgetattr(fd)[3] & termios.ECHO) == on:
                return True
            time.sleep(0.02)
        return False

    def test_terminal_echo_comes_back_on_quit_and_stop(self):
        # Ctrl+\ at the prompt: the process dies, the terminal echoes again.
        echo = []

        def quit_at_prompt(group, fd):
            self.assertTrue(self.wait_for_echo(fd, False))
            os.killpg(group, signal.SIGQUIT)
            echo.append(self.wait_for_echo(fd, True))

        status, output = self.terminal_session(
            ["decrypt", "-2", self.path("plain"), self.path("q")], [], quit_at_prompt)
        self.assertEqual(status, -signal.SIGQUIT, output)
        self.assertEqual(echo, [True])

        # Ctrl+Z: echo on while stopped, off again on SIGCONT, then the
        # password is taken as usual.
        def stop_at_prompt(group, fd):
            self.assertTrue(self.wait_for_echo(fd, False))
            os.write(fd, b"\x1a")  # Ctrl+Z
            echo.append(self.wait_for_echo(fd, True))
            os.killpg(group, signal.SIGCONT)
            echo.append(self.wait_for_echo(fd, False))

        status, output = self.terminal_session(
            ["decrypt", "-2", self.path("plain"), self.path("z")], [b"Varnholt"], stop_at_prompt)
        self.assertEqual(status, 0, output)
        self.assertEqual(echo, [True, True, True])
        self.assertNotIn(b"Varnholt", output)
        self.assertEqual(self.read("z"), encipher(self.data, False, 256 - SHIFT))


def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


class Errors(Scratch):
    def test_errors_exit_codes_and_texts(self):
        plain = self.write("plain", b"0123456789" * 100)
        existing = self.write("existing", b"keep me")
        os.mkdir(self.path("folder"))
        os.symlink(plain, self.path("link"))
        os.link(plain, self.path("hardlink"))
        missing_dir_dest = self.path("no/such/folder/out")
        # Each: arguments, exit status, text on stderr, and files that must
        # not exist afterwards.
        cases = [
            ("missing source", ["encrypt", "-1", self.path("nope"), self.path("o1")], 1,
             "nope: No such file or directory", ["o1"]),
            ("folder as source", ["encrypt", "-1", self.path("folder"), self.path("o2")], 1,
             "folder: Is a directory", ["o2"]),
            ("same file", ["encrypt", "-1", plain, plain], 1,
             "plain: source and destination are the same file", []),
            ("same file via symlink", ["encrypt", "-1", plain, self.path("link"), "--force"], 1,
             "source and destination are the same file", []),
            ("same file via hard link", ["decrypt", "-1", self.path("hardlink"), plain, "-f"], 1,
             "source and destination are the same file", []),
            ("existing destination", ["encrypt", "-1", plain, existing], 1,
             "existing: File exists (use --force to replace it)", []),
            ("folder as destination", ["encrypt", "-1", plain, self.path("folder")], 1,
             "folder: Is a directory (use --output-dir DIR for many files)", []),
            ("destination folder missing", ["encrypt", "-1", plain, missing_dir_dest], 1,
             "out: No such file or directory", []),
            ("full disk", ["encrypt", "-1", plain, "/dev/full"], 1,
             "/dev/full: No space left on device", []),
            ("no arguments", [], 2, "give a command", []),
            ("unknown command", ["scramble", plain, self.path("o3")], 2, "unknown command", ["o3"]),
            ("unknown option", ["encrypt", "--level3", plain, self.path("o4")], 2,
             "unrecognized option '--level3'", ["o4"]),
            ("one path", ["encrypt", plain], 2, "give SOURCE and DEST", []),
            ("three paths", ["encrypt", plain, plain, self.path("o5")], 2, "give SOURCE and DEST",
             ["o5"]),
            ("shift out of range", ["encrypt", "-2", "--shift", "255", plain, self.path("o6")], 2,
             "0 to 254", ["o6"]),
            ("shift without level 2", ["encrypt", "--shift", "3", plain, self.path("o7")], 2,
             "needs Level 2", ["o7"]),
            ("level 2 without password or terminal", ["encrypt", "-2", plain, self.path("o8")], 2,
             "Level 2 needs a password", ["o8"]),
            ("two password sources", ["encrypt", "-2", "--shift", "1", "--password-stdin", plain,
                                      self.path("o9")], 2, "only one of", ["o9"]),
            ("unknown code page", ["encrypt", "-2", "--shift", "1", "--codepage", "koi8-r", plain,
                                   self.path("o10")], 2, "windows-1251", ["o10"]),
            ("no level", ["decrypt", plain, self.path("o17")], 2, "-1, -2 or both", ["o17"]),
            ("code page beside a shift", ["encrypt", "-2", "--shift", "1", "--codepage", "1251",
                                          plain, self.path("o18")], 2, "--codepage", ["o18"]),
            ("password and data on stdin", ["encrypt", "-2", "--password-stdin", "-", "-"], 2,
             "both need standard input", []),
            ("json outside recover", ["encrypt", "--json", plain, self.path("o11")], 2,
             "--json does not apply to encrypt", ["o11"]),
            ("missing password file", ["encrypt", "-2", "--password-file", self.path("nopw"),
                                       plain, self.path("o12")], 1, "nopw: No such file or directory",
             ["o12"]),
            ("recover of a missing file", ["recover", self.path("nope")], 1,
             "nope: No such file or directory", []),
            ("recover of a folder", ["recover", self.dir], 1, "Is a directory", []),
            ("option of another command", ["recover", "-f", plain], 2,
             "--force does not apply to recover", []),
            ("recover's option elsewhere", ["encrypt", "--json", plain, self.path("o16")], 2,
             "--json does not apply to encrypt", ["o16"]),
            ("a tree without a folder for it", ["decrypt", "-r", plain, self.path("o17")], 2,
             "-r deciphers folders into --output-dir DIR", ["o17"]),
            ("recover without a file", ["recover", "--json"], 2, "at least one FILE", []),
            ("ambiguous abbreviation", ["encrypt", "--pass", "x", plain, self.path("o13")], 2,
             "ambiguous", ["o13"]),
            ("missing option argument", ["encrypt", plain, self.path("o14"), "--shift"], 2,
             "--shift", ["o14"]),
            ("suffix without output folder", ["encrypt", "--suffix", ".v", plain,
                                              self.path("o15")], 2, "--output-dir", ["o15"]),
        ]
        for name, args, status, text, absent in cases:
            with self.subTest(name):
                r = run(args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(text, r.stderr.decode())
                self.assertTrue(r.stderr.startswith(b"varnholt-cli: "), r.stderr)
                self.assertEqual(r.stdout, b"")
                for n in absent:
                    self.assertFalse(os.path.exists(self.path(n)), n)
        self.assertEqual(self.read("existing"), b"keep me")
        self.assertEqual(self.read("plain"), b"0123456789" * 100)
        self.assertEqual(self.leftovers(), [])

    def test_copies_that_would_change_nothing_and_folders_without_r(self):
        plain = self.write("plain", b"0123456789" * 100)
        text = self.write("letter.txt", b"Dear reader, this is an ordinary letter.\n" * 200)
        self.write("pw0", b"a" * 255 + b"\n")  # a sum of 255 * 97: shift 0
        os.mkdir(self.path("folder"))
        nothing = "nothing to do: Level 2's shift is 0 and Level 1 is off"
        # Each: arguments, exit status, text on stderr, output that must not exist.
        cases = [
            ("shift 0 alone", ["encrypt", "-2", "--shift", "0", plain, self.path("o1")], 2,
             nothing + ": give -1, or another shift", "o1"),
            ("shift 0 alone, deciphering", ["decrypt", "-2", "--shift", "0", plain,
                                            self.path("o2")], 2, nothing, "o2"),
            ("shift 0 alone into a folder", ["encrypt", "-2", "--shift", "0", plain,
                                             "--output-dir", self.path("folder")], 2, nothing,
             "folder/plain"),
            ("a password whose shift is 0", ["encrypt", "-2", "--password-file", self.path("pw0"),
                                             plain, self.path("o3")], 1,
             "pw0: " + nothing + ": give -1, or another password", "o3"),
            ("recover of a folder", ["recover", self.path("folder")], 1,
             "folder: Is a directory (-r walks a folder)", None),
            ("decrypt of a folder", ["decrypt", "-1", self.path("folder"), self.path("o4")], 1,
             "folder: Is a directory (-r walks a folder)", "o4"),
            ("decrypt of a folder into a folder", ["decrypt", "-1", self.path("folder"),
                                                   "--output-dir", self.dir], 1,
             "folder: Is a directory (-r walks a folder)", None),
            ("decrypt --auto of a folder", ["decrypt", "--auto", self.path("folder"),
                                            self.path("o5")], 1,
             "folder: Is a directory (-r walks a folder)", "o5"),
            ("encrypt takes no -r", ["encrypt", "-1", self.path("folder"), self.path("o6")], 1,
             "folder: Is a directory\n", "o6"),
            ("decrypt --auto of a plain file", ["decrypt", "--auto", text, self.path("o7")], 1,
             "letter.txt: not deciphered: it looks plain already (", "o7"),
        ]
        for name, args, status, message, absent in cases:
            with self.subTest(name):
                r = run(args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr.decode())
                self.assertEqual(r.stdout, b"")
                if absent:
                    self.assertFalse(os.path.exists(self.path(absent)), absent)
        # Level 1 does something: a shift of 0 beside it is no refusal.
        r = run(["encrypt", "-1", "-2", "--shift", "0", plain, "-"])
        self.assertEqual((r.returncode, r.stdout), (0, encipher(b"0123456789" * 100, True, 0)))
        self.assertEqual(self.leftovers(), [])

    def test_binary_output_to_a_terminal_needs_force(self):
        plain = self.write("plain", b"0123456789")
        refused = b"standard output is a terminal; give --force to write binary data to it"
        # Each: arguments, exit status, text on stderr, bytes on the terminal.
        cases = [
            ("encrypt", ["encrypt", "-1", plain, "-"], 2, refused, b""),
            ("decrypt", ["decrypt", "-1", plain, "-"], 2, refused, b""),
            ("decrypt --auto", ["decrypt", "--auto", plain, "-"], 2, refused, b""),
            ("with --force", ["encrypt", "-1", "--force", plain, "-"], 0, b"", b"1032547698"),
            ("to a file", ["encrypt", "-1", plain, self.path("out")], 0, b"", b""),
        ]
        for name, args, status, message, shown in cases:
            with self.subTest(name):
                master, slave = pty.openpty()
                # A raw terminal, so its bytes come back as written.
                attrs = termios.tcgetattr(slave)
                attrs[1] &= ~termios.OPOST
                termios.tcsetattr(slave, termios.TCSANOW, attrs)
                p = subprocess.Popen([CLI, *args], stdin=subprocess.DEVNULL, stdout=slave,
                                     stderr=subprocess.PIPE)
                os.close(slave)
                _, err = p.communicate()
                self.assertEqual(p.returncode, status, err)
                self.assertIn(message, err)
                output = drain_terminal(master)
                self.assertEqual(output, shown)
        self.assertEqual(self.read("out"), b"1032547698")

    def test_same_file_as_standard_output(self):
        plain = self.write("plain", b"abcd")
        with open(plain, "ab") as out:
            r = subprocess.run([CLI, "encrypt", "-1", plain, "-"], stdout=out,
                               stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"source and destination are the same file", r.stderr)
        self.assertEqual(self.read("plain"), b"abcd")

    def test_file_size_limit_fails_cleanly_and_keeps_nothing(self):
        # The start-up code ignores SIGXFSZ, so the limit shows as a failed
        # write: EFBIG, exit 1, no destination and no temporary file.
        plain = self.write("plain", bytes(2**20))
        dest = self.write("dest", b"old")

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        for target, force in ((self.path("new"), []), (dest, ["--force"])):
            with self.subTest(target):
                r = run(["encrypt", "-1", *force, plain, target], preexec_fn=limit)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"File too large", r.stderr)
        self.assertFalse(os.path.exists(self.path("new")))
        self.assertEqual(self.read("dest"), b"old")
        self.assertEqual(self.leftovers(), [])

    def test_reader_that_stops_early_ends_it_quietly_as_cat(self):
        plain = self.write("plain", bytes(8 * 2**20))
        for reader in ("head -c0", "head -c10 >/dev/null"):
            with self.subTest(reader):
                r = subprocess.run(
                    f"'{CLI}' encrypt -1 '{plain}' - | {reader}; "
                    f"echo \"${{PIPESTATUS[0]}}\" >&2", shell=True, executable="/bin/bash",
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                self.assertEqual(r.stderr, f"{128 + signal.SIGPIPE}\n".encode())
        # A parent that ignores SIGPIPE gets an error and exit 1 instead.
        r = subprocess.run(f"trap '' PIPE; '{CLI}' encrypt -1 '{plain}' - | head -c0; "
                           f"echo \"${{PIPESTATUS[0]}}\" >&2", shell=True,
                           executable="/bin/bash", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.assertEqual(r.stderr, b"varnholt-cli: standard output: Broken pipe\n1\n")

    def test_unreadable_source_for_an_ordinary_user(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to drop to the user nobody")
        os.chmod(self.dir, 0o777)
        plain = self.write("secret", b"abc")
        os.chmod(plain, 0)
        try:
            r = run(["encrypt", "-1", plain, self.path("out")], preexec_fn=as_nobody)
        except (PermissionError, subprocess.SubprocessError) as e:
            self.skipTest(f"cannot run the program as nobody: {e}")
        if r.returncode == 126 or b"ermission denied" in r.stderr and b"varnholt" not in r.stderr:
            self.skipTest("the build folder is not reachable for nobody")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"secret: Permission denied", r.stderr)
        self.assertFalse(os.path.exists(self.path("out")))


def wait_until_written(pid, count):
    """Waits until the process has written count bytes (to any file)."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/io") as f:
            fields = dict(line.split(": ") for line in f.read().splitlines())
        if int(fields["wchar"]) >= count:
            return
        time.sleep(0.01)
    raise AssertionError("the copy did not start")


def ignoring(*signals):
    def preexec():
        for signo in signals:
            signal.signal(signo, signal.SIG_IGN)
    return preexec


class Signals(Scratch):
    def interrupt_midway(self, signo, dest_exists):
        dest = self.path("dest")
        if dest_exists:
            self.write("dest", b"the old content")
        p = subprocess.Popen([CLI, "encrypt", "-1", "-2", "--shift", "7", "--force", "-", dest],
                             stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        chunk = bytes(range(256)) * 1024
        p.stdin.write(chunk)
        p.stdin.flush()
        # Midway: part of the copy is written, the source is still open.
        wait_until_written(p.pid, len(chunk))
        p.send_signal(signo)
        p.stdin.close()
        p.wait(timeout=30)
        return p.returncode

    def test_signals_leave_no_file_and_keep_the_old_one(self):
        for signo in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT,
                      signal.SIGUSR1, signal.SIGALRM, signal.SIGKILL):
            for dest_exists in (False, True):
                with self.subTest(signal=signo.name, dest_exists=dest_exists):
                    status = self.interrupt_midway(signo, dest_exists)
                    # Killed by the signal itself: a shell reports 128 + signo.
                    self.assertEqual(status, -signo)
                    self.assertEqual(os.listdir(self.dir), ["dest"] if dest_exists else [])
                    if dest_exists:
                        self.assertEqual(self.read("dest"), b"the old content")
                        os.unlink(self.path("dest"))

    def test_signals_ignored_by_the_parent_stay_ignored(self):
        # A background job (sh -c 'cmd &') and nohup rely on this.
        data = bytes(range(256)) * 1024
        for signo in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signo.name):
                p = subprocess.Popen([CLI, "encrypt", "-1", "-", self.path("out")],
                                     stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=ignoring(signo))
                p.stdin.write(data)
                p.stdin.flush()
                wait_until_written(p.pid, len(data))
                p.send_signal(signo)
                p.stdin.write(data)
                p.stdin.close()
                self.assertEqual(p.wait(timeout=30), 0, p.stderr.read())
                self.assertEqual(self.read("out"), encipher(data * 2, True, 0))
                os.unlink(self.path("out"))


class Descriptors(Scratch):
    def test_closed_standard_descriptors(self):
        plain = self.write("plain", b"8 bytes!")
        # Shell redirections close the descriptor before the program starts.
        cases = [
            ("closed stdout", f"encrypt -1 '{plain}' - >&-", 1,
             b"varnholt-cli: standard output: Bad file descriptor\n"),
            ("closed stdin", f"encrypt -1 - '{self.path('o1')}' <&-", 1,
             b"varnholt-cli: standard input: Bad file descriptor\n"),
            ("closed stdin and stderr", f"encrypt -1 '{plain}' '{self.path('o2')}' <&- 2>&-",
             0, b""),
        ]
        for name, command, status, err in cases:
            with self.subTest(name):
                r = subprocess.run(f"'{CLI}' {command}", shell=True, capture_output=True)
                self.assertEqual((r.returncode, r.stderr), (status, err))
        self.assertFalse(os.path.exists(self.path("o1")))
        self.assertEqual(self.read("o2"), b" 8ybet!s")
        self.assertEqual(self.leftovers(), [])


class Names(Scratch):
    def test_names_that_are_not_utf8_keep_their_bytes(self):
        d = os.fsencode(self.dir)
        with open(d + b"/p\xff", "wb") as f:
            f.write(b"Varnholt\n")
        with open(d + b"/p\xfe", "wb") as f:
            f.write(b"data\n")
        r = run(["encrypt", "-2", "--password-file", d + b"/p\xff", d + b"/p\xfe",
                 self.path("out")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("out"), encipher(b"data\n", False, SHIFT))

        os.mkdir(d + b"/a")
        os.mkdir(d + b"/o")
        for name in (b"caf\xe9", b"caf\xe8"):
            with open(d + b"/a/" + name, "wb") as f:
                f.write(name)
        r = run(["encrypt", "-1", d + b"/a/caf\xe9", d + b"/a/caf\xe8", "--output-dir", d + b"/o"])
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in (b"caf\xe9", b"caf\xe8"):
            with open(d + b"/o/" + name, "rb") as f:
                self.assertEqual(f.read(), encipher(name, True, 0))

    def test_options_anywhere_and_names_after_double_dash(self):
        self.write("-dash", b"abcd")
        for environment in ({}, {"POSIXLY_CORRECT": "1"}):
            with self.subTest(environment=environment):
                r = run(["encrypt", "--", "-dash", "out", "-1"], cwd=self.dir,
                        env={**os.environ, **environment})
                self.assertEqual(r.returncode, 2, r.stderr)  # "-1" is a name after "--"
                r = run(["encrypt", "-dash", "out"], cwd=self.dir)
                self.assertIn(b"invalid option '-d'", r.stderr)
                r = run(["encrypt", "--lev", "--", "-dash", "out"], cwd=self.dir,
                        env={**os.environ, **environment})
                self.assertEqual(r.returncode, 2, r.stderr)  # --lev is ambiguous
                r = run(["encrypt", "--level1", "--", "-dash", "out"], cwd=self.dir,
                        env={**os.environ, **environment})
                self.assertEqual(r.returncode, 0, r.stderr)
                r = run(["encrypt", "./-dash", "out2", "--force", "-1", "--level2", "--sh=0"],
                        cwd=self.dir, env={**os.environ, **environment})
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.read("out"), b"badc")
                self.assertEqual(self.read("out2"), b"badc")
                os.unlink(self.path("out"))

    def test_messages_quote_names_for_the_shell(self):
        cases = [
            ("plain", "plain"),
            ("two words", "'two words'"),
            ("it's", "'it'\\''s'"),
            ("red\x1b[31m", "'red'$'\\033''[31m'"),
            ("line\nbreak", "'line'$'\\n''break'"),
        ]
        for name, shown in cases:
            with self.subTest(name):
                r = run(["encrypt", "-1", name, self.path("o")], cwd=self.dir)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(),
                                 f"varnholt-cli: {shown}: No such file or directory\n")


class Placement(Scratch):
    def test_nothing_is_replaced_without_force(self):
        # A destination that appears while the copy runs is kept, and the
        # copy fails.
        dest = self.path("dest")
        p = subprocess.Popen([CLI, "encrypt", "-1", "-", dest], stdin=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdin.write(bytes(300_000))
        p.stdin.flush()
        wait_until_written(p.pid, 300_000)
        self.write("dest", b"written by someone else")
        p.stdin.close()
        self.assertEqual(p.wait(timeout=30), 1)
        self.assertEqual(p.stderr.read().decode(),
                         f"varnholt-cli: {dest}: File exists (use --force to replace it)\n")
        self.assertEqual(self.read("dest"), b"written by someone else")
        self.assertEqual(os.listdir(self.dir), ["dest"])

    def test_a_batch_never_overwrites_its_own_output(self):
        for d in ("a", "b", "od"):
            os.mkdir(self.path(d))
        self.write("a/x", b"first")
        self.write("b/x", b"second")
        for force in ([], ["-f"]):
            with self.subTest(force=force):
                r = run(["encrypt", "-1", *force, self.path("a/x"), self.path("b/x"),
                         "--output-dir", self.path("od")])
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"od/x: written already by this command", r.stderr)
                self.assertIn(b"1 of 2 files failed", r.stderr)
                self.assertEqual(self.read("od/x"), encipher(b"first", True, 0))
                os.unlink(self.path("od/x"))

    def test_where_the_file_system_has_no_anonymous_files(self):
        # The copy goes to a named temporary file instead: placed as the
        # anonymous one is, and never left behind.
        env = self.preloaded("VARNHOLT_NO_ANONYMOUS_FILES")
        plain = self.write("plain", bytes(range(256)) * 1000 + b"x")
        enciphered = encipher(self.read("plain"), True, 0)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        # name, options, destination's old content (None: none), limit,
        # exit status, the destination's content afterwards
        cases = [
            ("new", [], None, None, 0, enciphered),
            ("kept", [], b"old", None, 1, b"old"),
            ("replaced", ["--force"], b"old", None, 0, enciphered),
            ("write fails", ["--force"], b"old", limit, 1, b"old"),
        ]
        for name, options, old, preexec, status, after in cases:
            with self.subTest(name):
                dest = self.path(name)
                if old is not None:
                    self.write(name, old)
                r = run(["encrypt", "-1", *options, plain, dest], env=env, preexec_fn=preexec)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(self.read(name), after)
                self.assertEqual(self.leftovers(), [])

        # A destination that appears while the copy runs is kept.
        dest = self.path("raced")
        p = subprocess.Popen([CLI, "encrypt", "-1", "-", dest], stdin=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        p.stdin.write(bytes(300_000))
        p.stdin.flush()
        wait_until_written(p.pid, 300_000)
        self.write("raced", b"written by someone else")
        p.stdin.close()
        self.assertEqual(p.wait(timeout=30), 1)
        self.assertIn(b"File exists (use --force to replace it)", p.stderr.read())
        self.assertEqual(self.read("raced"), b"written by someone else")
        self.assertEqual(self.leftovers(), [])

    def test_names_up_to_the_file_system_limit(self):
        plain = self.write("plain", b"abcd")
        for length in (239, 255):
            with self.subTest(length):
                r = run(["encrypt", "-1", plain, self.path("n" * length)])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.read("n" * length), b"badc")

    def test_permissions_as_cp_gives_them(self):
        def umask(mask):
            return lambda: os.umask(mask)
        # source mode, umask, mode of the new file
        for mode, mask, expected in ((0o600, 0o022, 0o600), (0o755, 0o077, 0o700),
                                     (0o4755, 0o022, 0o755), (0o2775, 0o002, 0o775),
                                     (0o1777, 0o000, 0o777)):
            with self.subTest(mode=oct(mode), umask=oct(mask)):
                plain = self.write("plain", b"abcd")
                os.chmod(plain, mode)
                r = run(["encrypt", "-1", plain, self.path("new")], preexec_fn=umask(mask))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(os.stat(self.path("new")).st_mode & 0o7777, expected)
                os.unlink(self.path("new"))
        # A replaced file keeps its mode (without setuid/setgid), owner and group.
        plain = self.write("plain", b"abcd")
        dest = self.write("dest", b"old")
        os.chmod(dest, 0o6640)
        if os.geteuid() == 0:
            os.chown(dest, 65534, 65534)
        before = os.stat(dest)
        r = run(["encrypt", "-1", "--force", plain, dest])
        self.assertEqual(r.returncode, 0, r.stderr)
        after = os.stat(dest)
        self.assertEqual((after.st_mode & 0o7777, after.st_uid, after.st_gid),
                         (0o640, before.st_uid, before.st_gid))
        self.assertEqual(self.read("dest"), b"badc")

    def test_replacing_another_users_file_drops_group_and_other_bits(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to drop to the user nobody")
        os.chmod(self.dir, 0o777)
        plain = self.write("plain", b"abcd")
        os.chmod(plain, 0o644)
        dest = self.write("dest", b"old")
        os.chmod(dest, 0o664)
        try:
            r = run(["encrypt", "-1", "--force", plain, dest], preexec_fn=as_nobody)
        except (PermissionError, subprocess.SubprocessError) as e:
            self.skipTest(f"cannot run the program as nobody: {e}")
        if r.returncode == 126 or b"ermission denied" in r.stderr and b"varnholt" not in r.stderr:
            self.skipTest("the build folder is not reachable for nobody")
        self.assertEqual(r.returncode, 0, r.stderr)
        after = os.stat(dest)
        self.assertEqual((after.st_mode & 0o777, after.st_uid), (0o600, 65534))
        self.assertEqual(self.read("dest"), b"badc")


class Batch(Scratch):
    def test_one_bad_file_fails_alone(self):
        out = self.path("out")
        os.mkdir(out)
        a = self.write("a.txt", b"first file")
        c = self.write("c.bin", b"third")
        r = run(["encrypt", "-1", "-2", "--shift", "5", a, self.path("missing"), c,
                 "--output-dir", out])
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"missing: No such file or directory", r.stderr)
        self.assertIn(b"1 of 3 files failed", r.stderr)
        self.assertEqual(sorted(os.listdir(out)), ["a.txt", "c.bin"])
        self.assertEqual(self.read("out/a.txt"), encipher(b"first file", True, 5))
        self.assertEqual(self.read("out/c.bin"), encipher(b"third", True, 5))

        # A name that is not UTF-8, as old files often have, keeps its bytes.
        latin1 = os.path.join(os.fsencode(self.dir), b"caf\xe9.txt")
        with open(latin1, "wb") as f:
            f.write(b"latin-1 name")
        r = run(["encrypt", "-1", latin1, "--output-dir", out])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(os.fsencode(out), b"caf\xe9.txt"), "rb") as f:
            self.assertEqual(f.read(), encipher(b"latin-1 name", True, 0))

        r = run(["decrypt", "-1", "-2", "--shift", "5", os.path.join(out, "a.txt"),
                 "--output-dir", self.path("nowhere")])
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"nowhere: No such file or directory", r.stderr)


    def test_suffix_names_a_folder_of_enciphered_files(self):
        for d in ("v", "back"):
            os.mkdir(self.path(d))
        a = self.write("a.txt", b"first")
        b = self.write("b.v", b"second")
        r = run(["encrypt", "-1", "--suffix", ".v", a, b, "--output-dir", self.path("v")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.path("v"))), ["a.txt.v", "b.v.v"])
        self.write("v/plain-name", encipher(b"third", True, 0))
        r = run(["decrypt", "-1", "--suffix=.v", self.path("v/a.txt.v"), self.path("v/b.v.v"),
                 self.path("v/plain-name"), "--output-dir", self.path("back")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.path("back"))), ["a.txt", "b.v", "plain-name"])
        self.assertEqual(self.read("back/a.txt"), b"first")
        self.assertEqual(self.read("back/plain-name"), b"third")


ENGLISH = (
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was "
    "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, it "
    "was the season of Light, it was the season of Darkness, it was the spring of hope, it was "
    "the winter of despair, we had everything before us, we had nothing before us, we were all "
    "going direct to Heaven, we were all going direct the other way. In short, the period was "
    "so far like the present period, that some of its noisiest authorities insisted on its "
    "being received, for good or for evil, in the superlative degree of comparison only.\n")

UTF8_TEXT = (
    "Größere Änderungen an der Übersetzung wurden für die nächste Ausgabe geplant.\n"
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация "
    "южных губерний даст мощный толчок подъёму сельского хозяйства.\n")


def png_sample():
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))
    rows = b"".join(b"\0" + bytes((x * 7 + y) % 256 for x in range(48)) for y in range(16))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pdf_sample():
    return (b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            b"2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n"
            b"%%EOF\n")


def zip_sample():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("notes.txt", ENGLISH * 20)
        z.writestr("data.bin", random.Random(5).randbytes(5000))
    return buffer.getvalue()


def office_sample():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<?xml version='1.0'?><Types/>")
        z.writestr("word/document.xml", "<w:document/>")
    return buffer.getvalue()


def elf_sample():
    with open(sys.executable if os.path.exists(sys.executable) else "/bin/true", "rb") as f:
        return f.read(200_000)


def ar_sample(name=b"notes.txt"):
    """An ar archive (the container of Debian packages and static libraries)."""
    body = (ENGLISH * 3).encode()
    header = (name + b"/").ljust(16) + b"0".ljust(12) + b"0".ljust(6) + b"0".ljust(6) + \
        b"100644".ljust(8) + str(len(body)).encode().ljust(10) + b"`\n"
    return b"!<arch>\n" + header + body


def bytecode_sample():
    import importlib.util
    import marshal
    code = compile("def greet(name):\n    return 'hello ' + name\n" * 20, "greet.py", "exec")
    return importlib.util.MAGIC_NUMBER + bytes(12) + marshal.dumps(code)


def numeric_table():
    rng = random.Random(23)
    rows = [",".join(str(rng.randrange(-500, 90000)) if rng.random() < 0.5
                     else f"{rng.uniform(-10, 900):.3f}" for _ in range(6)) for _ in range(300)]
    return ("\n".join(rows) + "\n").encode()


def macro_header():
    rng = random.Random(24)
    names = ["CTRL", "STATUS", "MASK", "ENABLE", "BASE", "RESET", "FIFO", "LEVEL", "IRQ"]
    lines = [f"#define REG_{'_'.join(rng.sample(names, 2))}_{i} 0x{rng.randrange(1 << 32):08X}U"
             for i in range(200)]
    return ("#ifndef REGS_H\n#define REGS_H\n" + "\n".join(lines) + "\n#endif\n").encode()


def spaced_text(share=0.8):
    words = ENGLISH.split()
    lines = [" " * int(len(w) * share / (1 - share)) + w for w in words * 2]
    return ("\n".join(lines) + "\n").encode()


def catalog_sample():
    """A gettext catalogue as msgfmt writes it: header, both string tables
    and the strings after them."""
    pairs = sorted([(b"", b"Content-Type: text/plain; charset=UTF-8\n")] +
                   [(f"Message {i}: {w}".encode(), f"Nachricht {i}: {w}".encode())
                    for i, w in enumerate(ENGLISH.split()[:60])])
    count = len(pairs)
    originals, translations = 28, 28 + 8 * count
    data = b""
    offset = translations + 8 * count
    tables = [b"", b""]
    for table, index in ((0, 0), (1, 1)):
        for pair in pairs:
            tables[table] += struct.pack("<II", len(pair[index]), offset + len(data))
            data += pair[index] + b"\0"
    return (struct.pack("<7I", 0x950412DE, 0, count, originals, translations, 0, 0)
            + tables[0] + tables[1] + data)


class Recover(Scratch):
    # Kinds the byte model or a signature must find, with the kind's name.
    SAMPLES = {
        "PNG image": png_sample,
        "PDF document": pdf_sample,
        "ZIP archive": zip_sample,
        "Office document (OOXML)": office_sample,
        "gzip data": lambda: gzip.compress((ENGLISH * 50).encode()),
        "ELF executable": elf_sample,
        "ar archive": ar_sample,
        "Python bytecode": bytecode_sample,
        "ASCII text": lambda: (ENGLISH * 4).encode(),
        "UTF-8 text": lambda: (UTF8_TEXT * 4).encode(),
        "UTF-16LE text": lambda: (ENGLISH * 4).encode("utf-16-le"),
        "UTF-16LE text with BOM": lambda: (UTF8_TEXT * 4).encode("utf-16"),
    }

    def recover_json(self, *paths, options=()):
        import json
        r = run(["recover", "--json", *options, *paths])
        return r.returncode, [json.loads(line) for line in r.stdout.splitlines()], r.stderr

    def test_names_a_kind_only_libmagic_knows_and_is_not_sure_of_it_alone(self):
        # A glibc locale file of this machine: none of recover's own kinds.
        locales = sorted(glob.glob("/usr/lib/locale/*/LC_ADDRESS"))
        if not locales:
            self.skipTest("no glibc locale file on this machine")
        with open(locales[0], "rb") as f:
            data = f.read()
        path = self.write("locale", encipher(data, True, 33))
        status, [result], err = self.recover_json(path)
        self.assertEqual(status, 0, err)
        self.assertEqual((result["level1"], result["shift"]), (True, 33), result["candidates"][:2])
        self.assertIn("locale", result["kind"])
        self.assertIn("libmagic", result["why"])
        self.assertFalse(result["sure"])
        r = run(["decrypt", "--auto", path, self.path("out")])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_finds_the_exact_settings_of_each_kind(self):
        rng = random.Random(10)
        for kind, make in self.SAMPLES.items():
            data = make()
            settings = [(rng.random() < 0.5, rng.randrange(1, 255)), (rng.random() < 0.5, 0)]
            for level1, shift in settings:
                with self.subTest(kind=kind, level1=level1, shift=shift):
                    path = self.write("sample", encipher(data, level1, shift))
                    status, [result], err = self.recover_json(path)
                    self.assertEqual(status, 0, err)
                    self.assertEqual((result["file"], result["level1"], result["level2"],
                                      result["shift"], result["kind"]),
                                     (path, level1, shift != 0, shift, kind),
                                     result["candidates"][:2])
                    self.assertGreater(result["margin"], 0)
                    # The example password gives that shift, and deciphers.
                    pw = result["password"]
                    self.assertTrue(pw.isascii() and pw.isprintable())
                    self.assertEqual(sum(pw.encode()) % 255, shift)
                    keys = ["level1", "level2", "shift", "levels", "password", "kind", "why",
                            "score", "offered", "confidence"]
                    self.assertEqual([sorted(c) for c in result["candidates"]],
                                     [sorted(keys)] * len(result["candidates"]))
                    scores = [c["score"] for c in result["candidates"]]
                    self.assertEqual(scores, sorted(scores, reverse=True))
                    if shift:
                        self.write("pw", pw.encode())
                        r = run(["decrypt", *level_args(level1, True), "--password-file",
                                 self.path("pw"), path, "-"])
                        self.assertEqual(r.stdout, data)

    def test_constant_random_and_tiny_data_cannot_tell(self):
        cases = [
            ("zeros", bytes(40_000), "one value"),
            ("one repeated byte", b"\x41" * 5000, "one value"),
            ("near-constant", bytes(16_000) + b"abc" * 100, "one value"),
            ("too few bytes", b"abcde", "too few bytes"),
            ("empty", b"", "too few bytes"),
        ] + [(f"random {seed}", random.Random(seed).randbytes(size), "no setting gives")
             for seed, size in enumerate([100, 3000, 100_000])]
        for name, data, reason in cases:
            with self.subTest(name):
                path = self.write("sample", data)
                status, [result], err = self.recover_json(path)
                self.assertEqual(status, 1, err)
                self.assertEqual(sorted(result), ["cannot_tell", "file"])
                self.assertIn(reason, result["cannot_tell"])
                r = run(["recover", path])
                self.assertEqual((r.returncode, r.stdout), (1, b""))
                self.assertIn(b"sample: cannot tell: ", r.stderr)
                self.assertIn(reason.encode(), r.stderr)

    def test_text_report_names_the_settings_and_a_command(self):
        path = self.write("sample", encipher(png_sample(), True, 200))
        r = run(["recover", path])
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode()
        self.assertRegex(text, r"^1\. PNG image \(score [\d.]+ bits, [\d.]+ ahead of the next\)")
        self.assertIn("Level 1 on, Level 2 on, shift 200", text)
        self.assertIn("example password: ", text)
        self.assertIn("varnholt-cli decrypt -1 -2 --shift 200", text)

    def folder(self):
        """A folder of legacy files: two enciphered, one random, and entries
        that cannot be read even by root."""
        os.makedirs(self.path("tree/sub"))
        self.write("tree/a letter.txt", encipher((ENGLISH * 3).encode(), False, 81))
        self.write("tree/sub/logo.png", encipher(png_sample(), True, 7))
        self.write("tree/noise.bin", random.Random(3).randbytes(20_000))
        os.symlink(self.path("gone"), self.path("tree/dangling"))
        os.mkfifo(self.path("tree/pipe"))
        return self.path("tree")

    def test_folder_run_gives_a_line_per_file_and_fails_for_the_unknown(self):
        tree = self.folder()
        r = run(["recover", "-r", tree], timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 3, lines)
        # A line names the file as a message does, quoted for the shell.
        self.assertRegex(lines[0], r"^'/.*/tree/a letter\.txt': ASCII text, Level 1 off, "
                                   r"Level 2 on, shift 81 \([\d.]+ bits, [\d.]+ ahead\)$")
        self.assertRegex(lines[1], r"/tree/noise\.bin: cannot tell: no setting gives")
        self.assertRegex(lines[2], r"/tree/sub/logo\.png: PNG image, Level 1 on, Level 2 on, "
                                   r"shift 7 ")
        err = r.stderr.decode()
        self.assertIn("tree/dangling: No such file or directory", err)
        self.assertIn("tree/pipe: not a regular file", err)

        status, results, _ = self.recover_json(tree, options=["-r"])
        self.assertEqual(status, 1)
        # JSON carries the name itself, unquoted.
        by_name = {os.path.basename(x["file"]): x for x in results}
        self.assertEqual(sorted(by_name), ["a letter.txt", "dangling", "logo.png", "noise.bin",
                                           "pipe"])
        self.assertEqual((by_name["logo.png"]["level1"], by_name["logo.png"]["shift"]), (True, 7))
        self.assertIn("cannot_tell", by_name["noise.bin"])
        self.assertEqual(by_name["dangling"]["error"], "No such file or directory")

        # Named files, good ones only: exit 0.
        r = run(["recover", self.path("tree/a letter.txt"), self.path("tree/sub/logo.png")])
        self.assertEqual((r.returncode, len(r.stdout.splitlines())), (0, 2), r.stderr)

    def test_folder_run_names_what_it_cannot_enter_and_goes_on(self):
        tree = self.folder()
        os.makedirs(self.path("tree/locked/inner"))
        self.write("tree/locked/inner/x", b"x" * 100)
        # Deeper than the descriptors allowed: the walk keeps one folder open.
        deep = os.path.join(tree, *["d"] * 40)
        os.makedirs(deep)
        self.write(os.path.join(deep, "letter"), encipher((ENGLISH * 3).encode(), True, 5))
        if os.geteuid() != 0:
            self.skipTest("needs root to drop to the user nobody")
        os.chmod(self.dir, 0o755)
        for root, dirs, files in os.walk(tree):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
            for f in files:
                if os.path.isfile(os.path.join(root, f)):
                    os.chmod(os.path.join(root, f), 0o644)
        os.chmod(self.path("tree/locked"), 0)

        def nobody_with_few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (24, 24))
            as_nobody()
        try:
            r = run(["recover", "--json", "-r", tree], preexec_fn=nobody_with_few_descriptors,
                    timeout=60)
        except (PermissionError, subprocess.SubprocessError) as e:
            self.skipTest(f"cannot run the program as nobody: {e}")
        if r.returncode == 126 or b"ermission denied" in r.stderr and b"varnholt" not in r.stderr:
            self.skipTest("the build folder is not reachable for nobody")
        import json
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"tree/locked: Permission denied", r.stderr)
        results = {os.path.relpath(x["file"], tree): x
                   for x in map(json.loads, r.stdout.splitlines())}
        self.assertEqual(results["locked"]["error"], "Permission denied")
        letter = results[os.path.relpath(os.path.join(deep, "letter"), tree)]
        self.assertEqual((letter["level1"], letter["shift"]), (True, 5))
        self.assertIn("sub/logo.png", results)

    def test_decrypt_auto_r_mirrors_a_tree_and_takes_the_suffix_off(self):
        letter, png = (ENGLISH * 3).encode(), png_sample()
        os.makedirs(self.path("archive/sub/deeper"))
        self.write("archive/letter.txt.v", encipher(letter, True, 12))
        self.write("archive/sub/logo.png.v", encipher(png, False, 200))
        self.write("archive/sub/deeper/letter.v", encipher(letter, False, 3))
        self.write("archive/sub/noise.v", random.Random(1).randbytes(3000))
        os.mkdir(self.path("plain"))
        r = run(["decrypt", "--auto", "-r", self.path("archive"), "--suffix", ".v",
                 "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"noise.v: not deciphered: cannot tell", r.stderr)
        self.assertIn(b"1 of 4 files failed", r.stderr)
        written = sorted(os.path.relpath(os.path.join(root, f), self.path("plain"))
                         for root, _, files in os.walk(self.path("plain")) for f in files)
        self.assertEqual(written, ["letter.txt", "sub/deeper/letter", "sub/logo.png"])
        self.assertEqual(self.read("plain/sub/deeper/letter"), letter)
        self.assertEqual(self.read("plain/sub/logo.png"), png)
        r = run(["decrypt", "--auto", "-r", self.path("archive"), self.path("x")])
        self.assertEqual(r.returncode, 2)

    def test_json_names_that_are_not_utf8(self):
        import json
        data = encipher((ENGLISH * 3).encode(), False, 81)
        for name in [b"caf\xe9.txt", b"\xff\xfe", b"ok \xe2\x82.txt", "résumé.txt".encode()]:
            with self.subTest(name=name):
                path = os.path.join(self.dir.encode(), name)
                with open(path, "wb") as f:
                    f.write(data)
                r = run([b"recover", b"--json", path])
                self.assertEqual(r.returncode, 0, r.stderr)
                # A strict reader: the line is UTF-8 and JSON.
                result = json.loads(r.stdout.decode("utf-8", errors="strict"))
                if "file_hex" in result:
                    self.assertEqual(bytes.fromhex(result["file_hex"]), path)
                else:
                    self.assertEqual(result["file"].encode(), path)
                self.assertEqual("file_hex" in result, name != "résumé.txt".encode())
                os.unlink(path)

    def test_decrypt_auto_writes_the_sure_files_and_refuses_the_rest(self):
        text, png = (ENGLISH * 3).encode(), png_sample()
        sure = [self.write("letter.txt", encipher(text, True, 33)),
                self.write("logo.png", encipher(png, False, 150))]
        # UTF-16 without a byte order mark: little-endian with Level 1 off
        # and big-endian with Level 1 on give the same bytes.
        unsure = self.write("wide.txt", encipher((ENGLISH * 3).encode("utf-16-le"), False, 9))
        noise = self.write("noise.bin", random.Random(4).randbytes(5000))
        os.mkdir(self.path("out"))
        r = run(["decrypt", "--auto", *sure, unsure, noise, "--output-dir", self.path("out")])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["letter.txt", "logo.png"])
        self.assertEqual(self.read("out/letter.txt"), text)
        self.assertEqual(self.read("out/logo.png"), png)
        err = r.stderr.decode()
        # One short line: the objection, the best and the reading it stands against.
        self.assertRegex(err, r"wide\.txt: not deciphered: the best settings stand only [\d.]+ "
                              r"bits above the next \(20\.0 needed\): best UTF-16LE text, Level 1 "
                              r"off, shift 9; next UTF-16BE text, Level 1 on, shift 9\n")
        self.assertIn("noise.bin: not deciphered: cannot tell", err)
        self.assertIn("2 of 4 files failed", err)
        # What --json says of them: every witness that applies agrees with
        # the written ones; the refused one names its objections.
        status, results, _ = self.recover_json(*sure, unsure)
        for result in results:
            with self.subTest(result["file"]):
                objections = [w["name"] for w in result["witnesses"]
                              if w["applies"] and not w["agrees"]]
                self.assertEqual(result["sure"], not objections, result["witnesses"])
                self.assertEqual(result["sure"], result["file"] in sure)
        self.assertIn("level 1", [w["name"] for w in results[2]["witnesses"]
                                  if w["applies"] and not w["agrees"]])

        r = run(["decrypt", "--auto", sure[0], self.path("plain")])
        self.assertEqual((r.returncode, self.read("plain")), (0, text), r.stderr)
        for args, message in [(["encrypt", "--auto", sure[0], self.path("x")],
                               "--auto does not apply to encrypt"),
                              (["decrypt", "--auto", "-1", sure[0], self.path("x")], "give no")]:
            r = run(args)
            self.assertEqual(r.returncode, 2)
            self.assertIn(message, r.stderr.decode())

    def test_decrypt_auto_writes_the_exact_plaintext_or_nothing(self):
        # The kinds shifted readings used to beat: digits read as letters,
        # upper case as UTF-8 continuation bytes, spaces as zeros, and the
        # headers of executables and catalogues losing Level 1.
        rng = random.Random(23)
        # A table of hex code points (as in collation data) reads as hex
        # digits with Level 1 either way; refusing it is right.
        hex_table = "".join(" ".join(f"{rng.randrange(0x3400, 0xA000):04X}"
                                     for _ in range(rng.randrange(1, 10))) + "\n"
                            for _ in range(1500)).encode()
        kinds = {
            "numeric table": numeric_table(),
            "upper-case macro header": macro_header(),
            "80% spaces": spaced_text(),
            # Whole: a program cut short has tables past its end, and
            # nothing checks the structure of what remains.
            "ELF executable": open("/bin/true", "rb").read(),
            "message catalogue": catalog_sample(),
            "letter": (ENGLISH * 3).encode(),
            "hex table": hex_table,
        }
        os.mkdir(self.path("out"))
        for kind, plain in kinds.items():
            written = 0
            for level1, shift in [(False, 0), (True, 1), (False, 32), (True, 224),
                                  (rng.random() < 0.5, rng.randrange(1, 255))]:
                with self.subTest(kind=kind, level1=level1, shift=shift):
                    source = self.write("sample", encipher(plain, level1, shift))
                    out = self.path("out/plain")
                    r = run(["decrypt", "--auto", "--force", source, out])
                    if r.returncode == 0:
                        self.assertEqual(self.read("out/plain"), plain)
                        written += 1
                    else:
                        self.assertEqual(r.returncode, 1, r.stderr)
                        self.assertIn(b"not deciphered", r.stderr)
                    if os.path.exists(out):
                        os.unlink(out)
            # None of the others is ambiguous: refusing them all would be no answer.
            if kind != "hex table":
                self.assertGreater(written, 0, kind)

    def test_decrypt_auto_looks_at_the_end_of_a_long_file(self):
        # Beyond the sample recover reads first, and of odd size: the end is
        # read too, with the pairs of the whole file.
        text = (ENGLISH * 80 + "!").encode()
        self.assertEqual(len(text) % 2, 1)
        for damaged in (False, True):
            with self.subTest(damaged=damaged):
                plain = text[:-50] + b"\0" + text[-49:] if damaged else text
                source = self.write("long.v", encipher(plain, True, 77))
                r = run(["decrypt", "--auto", "--force", source, self.path("out")])
                if damaged:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn(b"in the file's last bytes: a NUL", r.stderr)
                    self.assertFalse(os.path.exists(self.path("out")))
                else:
                    self.assertEqual((r.returncode, self.read("out")), (0, plain), r.stderr)
                    os.unlink(self.path("out"))

    def test_decrypt_auto_reads_a_stream_once_and_whole(self):
        # Longer than the sample recover reads first, and shorter.
        for plain in [(ENGLISH * 100).encode(), (ENGLISH * 2).encode()]:
            source = self.write("letter.v", encipher(plain, True, 77))
            with self.subTest("standard input as -", size=len(plain)):
                with open(source, "rb") as f:
                    r = run(["decrypt", "--auto", "-", "-"], stdin=f)
                self.assertEqual((r.returncode, r.stdout), (0, plain), r.stderr)
            with self.subTest("/dev/stdin from a pipe", size=len(plain)):
                r = run(["decrypt", "--auto", "--force", "/dev/stdin", self.path("out")],
                        input=self.read("letter.v"))
                self.assertEqual((r.returncode, self.read("out")), (0, plain), r.stderr)
            with self.subTest("FIFO", size=len(plain)):
                fifo = self.path("fifo")
                if not os.path.exists(fifo):
                    os.mkfifo(fifo)
                writer = threading.Thread(target=lambda: open(fifo, "wb").write(
                    self.read("letter.v")))
                writer.start()
                r = run(["decrypt", "--auto", "--force", fifo, self.path("out")], timeout=60)
                writer.join()
                self.assertEqual((r.returncode, self.read("out")), (0, plain), r.stderr)
        # A program's structure is checked against the file's size: known for
        # a file on standard input, not for a pipe longer than the sample.
        program = open("/bin/true", "rb").read()
        self.assertGreater(len(program), 16384)
        source = self.write("program.v", encipher(program, True, 77))
        with open(source, "rb") as f:
            r = run(["decrypt", "--auto", "-", "-"], stdin=f)
        self.assertEqual((r.returncode, r.stdout), (0, program), r.stderr)
        r = run(["decrypt", "--auto", "-", "-"], input=self.read("program.v"))
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertIn(b"the size of a stream is not known", r.stderr)
        # A FIFO nobody writes to is an empty source, refused at once.
        r = run(["decrypt", "--auto", self.path("fifo"), self.path("none")], timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"cannot tell: too few bytes", r.stderr)
        self.assertFalse(os.path.exists(self.path("none")))

    def test_a_failed_source_leaves_its_output_name_free(self):
        os.makedirs(self.path("a"))
        os.makedirs(self.path("b"))
        self.write("a/letter.txt", random.Random(4).randbytes(5000))  # refused: noise
        self.write("b/letter.txt", encipher((ENGLISH * 3).encode(), False, 40))
        os.mkdir(self.path("out"))
        r = run(["decrypt", "--auto", self.path("a/letter.txt"), self.path("b/letter.txt"),
                 "--output-dir", self.path("out")])
        self.assertEqual(r.returncode, 1)
        self.assertNotIn(b"written already", r.stderr)
        self.assertEqual(self.read("out/letter.txt"), (ENGLISH * 3).encode())

    NOTES = ["ok, done\n", "see you\n", "call me\n", "yes, go\n", "on my way\n", "Thanks!\n",
             "at home\n", "lunch?\n\n", "see you soon\n", "where are you?\n"]

    def notes_folder(self, level1, shift):
        """A folder of notes too short for decrypt --auto alone, in two levels."""
        os.makedirs(self.path("notes/sub"))
        names = {}
        for i, note in enumerate(self.NOTES):
            name = f"notes/{'sub/' if i % 3 == 0 else ''}note{i}.txt.v"
            self.write(name, encipher(note.encode(), level1, shift))
            names[name] = note.encode()
        return names

    def written(self, folder):
        return sorted(os.path.relpath(os.path.join(root, f), self.path(folder))
                      for root, _, files in os.walk(self.path(folder)) for f in files)

    def test_same_settings_decides_short_files_together(self):
        notes = self.notes_folder(True, 123)
        os.mkdir(self.path("plain"))
        alone = run(["decrypt", "--auto", "-r", self.path("notes"), "--output-dir",
                     self.path("plain")])
        self.assertEqual(alone.returncode, 1)
        self.assertEqual(self.written("plain"), [])
        args = ["decrypt", "--auto", "--same-settings", "-r", self.path("notes"), "--suffix",
                ".v", "--output-dir", self.path("plain")]
        r = run(args)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        for name, note in notes.items():
            self.assertEqual(self.read("plain/" + name[len("notes/"):-2]), note, name)
        # Existing outputs stay without --force.
        r = run(args)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"File exists", r.stderr)
        self.assertEqual(self.read("plain/note1.txt"), notes["notes/note1.txt.v"])

    def test_same_settings_refuses_a_file_that_contradicts_the_others(self):
        notes = self.notes_folder(False, 40)
        letter = (ENGLISH * 3).encode()
        self.write("notes/other.txt.v", encipher(letter, False, 41))
        os.mkdir(self.path("plain"))
        r = run(["decrypt", "--auto", "--same-settings", "-r", self.path("notes"), "--suffix",
                 ".v", "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 1, r.stderr)
        err = r.stderr.decode()
        self.assertRegex(err, r"other\.txt\.v: not deciphered with the settings of the others: "
                              r"its own reading is sure of other settings: .*shift 41")
        self.assertIn("1 of 11 files failed", err)
        self.assertEqual(self.written("plain"),
                         sorted(n[len("notes/"):-2] for n in notes))
        self.assertEqual(self.read("plain/sub/note0.txt"), notes["notes/sub/note0.txt.v"])

        # Random bytes (as compressed files read): no setting for all, nothing written.
        shutil.rmtree(self.path("notes"))
        os.mkdir(self.path("notes"))
        for i in range(4):
            self.write(f"notes/noise{i}", random.Random(i).randbytes(2000))
        shutil.rmtree(self.path("plain"))
        os.mkdir(self.path("plain"))
        r = run(["decrypt", "--auto", "--same-settings", "-r", self.path("notes"),
                 "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"not deciphered: the files together:", r.stderr)
        self.assertEqual(self.written("plain"), [])

        # Files that are not enciphered at all: no copy of them as they are.
        shutil.rmtree(self.path("notes"))
        os.mkdir(self.path("notes"))
        for i in range(4):
            self.write(f"notes/plain{i}.txt", (ENGLISH * (i + 1)).encode())
        r = run(["decrypt", "--auto", "--same-settings", "-r", self.path("notes"),
                 "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"they look plain already", r.stderr)
        self.assertEqual(self.written("plain"), [])

        for args, message in [(["decrypt", "--same-settings", "-r", self.path("notes"),
                                "--output-dir", self.path("plain")], "goes with --auto"),
                              (["decrypt", "--auto", "--same-settings", self.path("a"),
                                self.path("b")], "--output-dir DIR"),
                              (["recover", "--same-settings", self.path("a")],
                               "does not apply to recover")]:
            r = run(args)
            self.assertEqual(r.returncode, 2)
            self.assertIn(message, r.stderr.decode())

    def test_same_settings_counts_each_file_once(self):
        # One short note, a copy and a hard link of it, and its path given
        # again: one note's evidence, which names no setting alone.
        os.mkdir(self.path("one"))
        note = self.write("one/a.v", encipher(b"at home\n", False, 70))
        self.write("one/copy.v", encipher(b"at home\n", False, 70))
        os.link(note, self.path("one/link.v"))
        os.mkdir(self.path("plain"))
        r = run(["decrypt", "--auto", "--same-settings", note, note, self.path("one/copy.v"),
                 self.path("one/link.v"), "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 1)
        err = r.stderr.decode()
        self.assertIn("the files together:", err)
        self.assertEqual(self.written("plain"), [])
        for line in [f"{note}: given again: one vote in the pool",
                     f"copy.v: one vote in the pool with {note}: the same content",
                     f"link.v: one vote in the pool with {note}: the same file"]:
            self.assertIn(line, err)

        # Among other notes the others decide, and each copy is written as
        # the file it copies.
        notes = self.notes_folder(False, 70)
        shutil.copy(self.path("notes/note1.txt.v"), self.path("notes/again.txt.v"))
        os.link(self.path("notes/note2.txt.v"), self.path("notes/sub/linked.txt.v"))
        r = run(["decrypt", "--auto", "--same-settings", "-r", self.path("notes"), "--suffix",
                 ".v", "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("plain/again.txt"), notes["notes/note1.txt.v"])
        self.assertEqual(self.read("plain/sub/linked.txt"), notes["notes/note2.txt.v"])
        self.assertEqual(len(self.written("plain")), len(notes) + 2)
        self.assertRegex(r.stderr.decode(), r"sub/linked\.txt\.v: one vote in the pool with "
                                            r".*note2\.txt\.v: the same file")

    def test_same_settings_writes_no_file_its_own_bytes_cannot_tell(self):
        cases = [
            # A short note at the pool's shift with the other Level 1 reads
            # as text either way; so does a note whose pairs tell nothing.
            ("swapped.v", b"where are you?\n", True, 40, "pairs swapped"),
            ("untold.v", b"got it.\n", False, 40, "pairs swapped"),
            # Capitals without a space under a password 32 higher read as
            # lower case at the pool's shift.
            ("capitals.v", b"ATTACKATDAWN", False, 72, "case turned"),
        ]
        for name, text, level1, shift, refusal in cases:
            with self.subTest(name):
                notes = self.notes_folder(False, 40)
                self.write("notes/" + name, encipher(text, level1, shift))
                os.mkdir(self.path("plain"))
                r = run(["decrypt", "--auto", "--same-settings", "-r", self.path("notes"),
                         "--suffix", ".v", "--output-dir", self.path("plain")])
                self.assertEqual(r.returncode, 1)
                self.assertRegex(r.stderr.decode(), re.escape(name) + ": not deciphered with "
                                 "the settings of the others: .*" + refusal)
                self.assertEqual(self.written("plain"),
                                 sorted(n[len("notes/"):-2] for n in notes))
                shutil.rmtree(self.path("notes"))
                shutil.rmtree(self.path("plain"))
        # Only capitals without spaces: nothing written in either case.
        os.mkdir(self.path("notes"))
        for i, word in enumerate(["HELLOWORLD", "ATTACKATDAWN", "MEETMEATNOON", "SENDMONEY",
                                  "NOTHINGTODECLARE"]):
            self.write(f"notes/{i}", encipher(word.encode(), False, 90))
        os.mkdir(self.path("plain"))
        r = run(["decrypt", "--auto", "--same-settings", "-r", self.path("notes"),
                 "--output-dir", self.path("plain")])
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.written("plain"), [])

    def test_suggested_command_is_safe_to_paste(self):
        name = "it's; touch PWNED; '.v"
        self.write(name, encipher(png_sample(), True, 200))
        r = run(["recover", name], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        command = [line.strip() for line in r.stdout.decode().splitlines()
                   if line.strip().startswith("varnholt-cli decrypt")][0]
        command = command.replace("varnholt-cli", f"'{CLI}'", 1).replace(" OUTPUT", " out.png")
        subprocess.run(command, shell=True, cwd=self.dir, check=True)
        self.assertFalse(os.path.exists(self.path("PWNED")))
        self.assertEqual(self.read("out.png"), png_sample())


class Progress(Scratch):
    def run_on_terminal_stderr(self, extra):
        """Runs a copy to a pipe that is read only after a pause, so the copy
        lasts longer than a moment, with stderr on a pseudo-terminal."""
        source = self.write("big", bytes(8 * 2**20))
        master, slave = pty.openpty()
        p = subprocess.Popen([CLI, "encrypt", "-1", *extra, source, "-"],
                             stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        time.sleep(1.0)
        data = p.stdout.read()
        p.wait()
        output = drain_terminal(master)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(len(data), 8 * 2**20)
        return output

    def test_progress_line_on_a_terminal_only(self):
        output = self.run_on_terminal_stderr([])
        self.assertIn(b"big: ", output)
        self.assertRegex(output, rb"\d+%  [\d.]+ \w*B of 8\.0 MiB  [\d.]+ \w*B/s  \d+:\d\d left")
        # Redrawn in place and cleared at the end.
        self.assertIn(b"\r\x1b[K", output)
        self.assertTrue(output.endswith(b"\r\x1b[K"), output[-40:])
        self.assertEqual(self.run_on_terminal_stderr(["--quiet"]), b"")

        r = run(["encrypt", "-1", self.path("big"), self.path("copy")])
        self.assertEqual((r.returncode, r.stderr), (0, b""))


class Help(unittest.TestCase):
    def test_help_and_version(self):
        r = run(["--help"])
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith(b"Usage: varnholt-cli "), r.stdout[:80])
        for word in (b"encrypt", b"recover", b"--password-file", b"--codepage", b"casual look"):
            self.assertIn(word, r.stdout)
        r = run(["--version"])
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, rb"^varnholt-cli \d+\.\d+\w*\n$")

    def test_links_only_the_c_and_cpp_runtime(self):
        libraries = subprocess.run(["ldd", CLI], capture_output=True, text=True).stdout
        self.assertNotIn("Qt", libraries)
        self.assertNotIn("icu", libraries)


if __name__ == "__main__":
    if not CLI or not REFERENCE:
        print("set VARNHOLT_CLI and VARNHOLT_REFERENCE_JOB (CTest does)")
        sys.exit(77)
    unittest.main()
