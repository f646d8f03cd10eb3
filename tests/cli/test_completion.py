#!/usr/bin/env python3
"""The shell completions: they complete awkward file names in bash, zsh and
fish, and they, like the manual page, offer exactly the options that
varnholt-cli --help lists.

    VARNHOLT_CLI=build/cli/varnholt-cli tests/cli/test_completion.py [-v]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
COMPLETION = os.path.join(ROOT, "cli", "completion")
CLI = os.environ.get("VARNHOLT_CLI", os.path.join(ROOT, "build", "cli", "varnholt-cli"))

# Generous: a shell started on a busy machine may take seconds to answer.
TIMEOUT = int(os.environ.get("VARNHOLT_COMPLETION_TIMEOUT", "120"))

# Names a user has, as bytes: the typed prefix, and the name it completes to.
NAMES = [
    (b"my", b"my notes.txt"),  # a space
    (b"it", b"it's here.txt"),  # a quote and a space
    (b"caf", b"caf\xe9.txt"),  # Latin-1, not UTF-8
    (b"tab", b"tab\there"),  # a tab
]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def options_of_help():
    text = subprocess.run([CLI, "--help"], capture_output=True, text=True, check=True).stdout
    longs, shorts = set(), set()
    for m in re.finditer(r"^\s+(?:-(\w), )?--([a-z0-9-]+)", text, re.M):
        longs.add(m.group(2))
        if m.group(1):
            shorts.add(m.group(1))
    return longs, shorts


class Fixture(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="varnholt-completion-")
        self.addCleanup(shutil.rmtree, self.work)
        for _, name in NAMES:
            open(os.path.join(self.work.encode(), name), "wb").close()
        os.mkdir(os.path.join(self.work, "folder"))


class OptionLists(unittest.TestCase):
    """Every list of options says what --help says."""

    def setUp(self):
        self.longs, self.shorts = options_of_help()
        self.assertIn("level1", self.longs)

    def test_manual_page(self):
        text = read(os.path.join(ROOT, "cli", "varnholt-cli.1.scd"))
        options = text.split("# OPTIONS", 1)[1].split("\n# ", 1)[0]
        self.assertEqual(set(re.findall(r"^(?:\*-\w\*, )?\*--([a-z0-9-]+)\*", options, re.M)),
                         self.longs)
        self.assertEqual(set(re.findall(r"^\*-(\w)\*, ", options, re.M)), self.shorts)

    def test_bash(self):
        text = read(os.path.join(COMPLETION, "varnholt-cli.bash"))
        self.assertEqual(set(re.findall(r"(?<![\w-])--([a-z0-9][a-z0-9-]*)", text)), self.longs)

    def test_zsh(self):
        text = read(os.path.join(COMPLETION, "_varnholt-cli"))
        self.assertEqual(set(re.findall(r"(?<![\w-])--([a-z0-9][a-z0-9-]*)", text)), self.longs)
        self.assertEqual(set(re.findall(r"\{-(\w),--", text)), self.shorts)

    def test_fish(self):
        text = read(os.path.join(COMPLETION, "varnholt-cli.fish"))
        self.assertEqual(set(re.findall(r"complete .* -l ([a-z0-9-]+)", text)), self.longs)
        self.assertEqual(set(re.findall(r" -s (\w)", text)), self.shorts)


class Bash(Fixture):
    def complete(self, *words):
        """COMPREPLY for the words typed so far, the last being completed."""
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                  '_varnholt_cli; printf "%s\\0" "${COMPREPLY[@]}"')
        out = subprocess.run(["bash", "-c", script, "bash",
                              os.path.join(COMPLETION, "varnholt-cli.bash"), *words],
                             cwd=self.work, capture_output=True, check=True, timeout=TIMEOUT)
        return [w for w in out.stdout.split(b"\0") if w]

    def test_names_come_whole(self):
        for prefix, name in NAMES:
            with self.subTest(name=name):
                self.assertEqual(self.complete(b"varnholt-cli", b"encrypt", b"-1", prefix), [name])

    def test_a_name_typed_quoted(self):
        for typed in (b"my\\ no", b"'my no", b'"my no', b"it\\'s", b"\"it's"):
            with self.subTest(typed=typed):
                self.assertIn(self.complete(b"varnholt-cli", b"decrypt", typed)[0][:2], (b"my", b"it"))

    def test_nothing_typed_is_run(self):
        self.assertEqual(self.complete(b"varnholt-cli", b"encrypt", b"$(touch ran)"), [])
        self.assertFalse(os.path.exists(os.path.join(self.work, "ran")))

    def test_options_of_the_command_and_code_pages(self):
        pages = [b"windows-125%d" % i for i in range(9)]
        # bash splits --codepage=VALUE at '=' into three words; where '=' is
        # no word break, the reply keeps the option in front.
        cases = [
            ("encrypt", [b"encrypt", b"--"], {b"--level1", b"--force"}, {b"--auto", b"--recursive",
                                                                      b"--json"}),
            ("decrypt", [b"decrypt", b"--"], {b"--level1", b"--auto", b"--recursive"}, {b"--json"}),
            ("recover", [b"recover", b"--"], {b"--json", b"--recursive"}, {b"--level1", b"--auto"}),
            ("before a command", [b"--"], {b"--help", b"--version"}, {b"--level1", b"--json"}),
        ]
        for name, words, offered, absent in cases:
            with self.subTest(name):
                got = set(self.complete(b"varnholt-cli", *words))
                self.assertLessEqual(offered, got)
                self.assertFalse(absent & got, absent & got)
        for name, words, expected in (
                ("--codepage=windows-125", [b"--codepage", b"=", b"windows-125"], pages),
                ("--codepage=", [b"--codepage", b"="], [b"windows-874", *pages]),
                ("--codepage windows-125", [b"--codepage", b"windows-125"], pages),
                ("one word", [b"--codepage=windows-125"], [b"--codepage=" + p for p in pages])):
            with self.subTest(name):
                self.assertEqual(self.complete(b"varnholt-cli", b"encrypt", b"-2", *words),
                                 expected)

    def test_output_dir_offers_folders(self):
        self.assertEqual(self.complete(b"varnholt-cli", b"encrypt", b"--output-dir", b"f"),
                         [b"folder"])


@unittest.skipUnless(shutil.which("fish"), "fish is not installed (scripts/setup installs it)")
class Fish(Fixture):
    def test_names_come_whole(self):
        for prefix, name in NAMES:
            with self.subTest(name=name):
                out = subprocess.run(
                    ["fish", "--no-config", "-c",
                     'source $argv[1]; complete -C "varnholt-cli encrypt -1 $argv[2]"',
                     os.path.join(COMPLETION, "varnholt-cli.fish"), prefix],
                    cwd=self.work, capture_output=True, check=True, timeout=TIMEOUT).stdout
                self.assertIn(name, out.split(b"\n"))

    def test_options(self):
        out = subprocess.run(["fish", "--no-config", "-c",
                              'source $argv[1]; complete -C "varnholt-cli decrypt --a"',
                              os.path.join(COMPLETION, "varnholt-cli.fish")],
                             capture_output=True, text=True, check=True, timeout=TIMEOUT).stdout
        self.assertEqual([line.split("\t")[0] for line in out.splitlines()], ["--auto"])

    def test_options_of_the_command_and_code_pages(self):
        def offered(line):
            out = subprocess.run(["fish", "--no-config", "-c",
                                  'source $argv[1]; complete -C $argv[2]',
                                  os.path.join(COMPLETION, "varnholt-cli.fish"), line],
                                 capture_output=True, text=True, check=True,
                                 timeout=TIMEOUT).stdout
            return {entry.split("\t")[0] for entry in out.splitlines()}
        for line, present, absent in (
                ("varnholt-cli encrypt --", {"--level1", "--force"}, {"--auto", "--recursive",
                                                                      "--json"}),
                ("varnholt-cli decrypt --", {"--auto", "--recursive"}, {"--json"}),
                ("varnholt-cli recover --", {"--json", "--recursive"}, {"--level1", "--auto"})):
            with self.subTest(line):
                got = offered(line)
                self.assertLessEqual(present, got)
                self.assertFalse(absent & got, absent & got)
        self.assertEqual(offered("varnholt-cli encrypt -2 --codepage=windows-125"),
                         {f"--codepage=windows-125{i}" for i in range(9)})


@unittest.skipUnless(shutil.which("zsh"), "zsh is not installed (scripts/setup installs it)")
class Zsh(Fixture):
    # An interactive zsh on a pseudo-terminal, with the completion system on:
    # the line is typed, Tab pressed, and the screen read until the line
    # shows the expected completion.
    DRIVER = r'''
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='>'; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -d ${(q)2}/.zcompdump; cd ${(q)2}; print READY"
zpty -r z out '*READY*'
zpty -w -n z "$3"$'\t'
zpty -r z out "*$4*"
zpty -d z
'''

    def completes(self, typed, shown):
        subprocess.run(["zsh", "-f", "-c", self.DRIVER, "zsh", COMPLETION, self.work, typed, shown],
                       check=True, timeout=TIMEOUT, capture_output=True)

    def test_a_name_with_a_space(self):
        self.completes("varnholt-cli encrypt -1 my", r"my\\ notes.txt")

    def test_the_command(self):
        self.completes("varnholt-cli rec", "recover")

    def listed(self, typed, last):
        """The screen after Tab, up to the listing's entry `last`."""
        return subprocess.run(["zsh", "-f", "-c", self.DRIVER + 'print -r -- "$out"', "zsh",
                               COMPLETION, self.work, typed, last], check=True, timeout=TIMEOUT,
                              capture_output=True, text=True).stdout

    def test_options_of_the_command(self):
        # Listed in order: --suffix comes after every option but --version.
        for command, present, absent in (
                ("encrypt", {"--level1", "--force"}, {"--auto", "--recursive", "--json"}),
                ("decrypt", {"--level1", "--auto", "--recursive"}, {"--json"})):
            with self.subTest(command):
                screen = self.listed(f"varnholt-cli {command} --", "--suffix")
                for option in present:
                    self.assertIn(option, screen)
                for option in absent:
                    self.assertNotIn(option, screen)

    def test_code_pages(self):
        self.completes("varnholt-cli encrypt -2 --codepage=windows-87", "windows-874")
        screen = self.listed("varnholt-cli encrypt -2 --codepage=windows-125", "windows-1258")
        self.assertIn("windows-1250", screen)


if __name__ == "__main__":
    unittest.main()
