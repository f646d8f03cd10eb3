#!/usr/bin/env python3
"""How `varnholt-cli decrypt --auto --same-settings` does on folders enciphered
with one password, beside `decrypt --auto` file by file.

Builds folders in a temporary place (never kept), family by family, each
folder enciphered with one random setting:
- real files: 3 to 12 pieces of this machine's files of one family
  (copyright texts, /etc files, Python sources, PNG icons, gzipped manual
  pages), cut to 16 bytes to 2 KB (from the start, or from a random place,
  which leaves a piece of a compressed file that says nothing). With
  --mixed, 0 to 2 files of each folder are enciphered with other settings,
  a false claim of one password: a piece that says nothing about its
  settings must then be refused, not written on the claim.
- adversarial: folders built to mislead the pool (bench/adversarial_files.py):
  all-capital notes without spaces, whose reading 32 higher is clean
  lower-case text; ordinary notes with one capital note under a password
  whose shift is 32 higher; one note with copies of it, the same path
  given again, hard links to it; notes among which a few short ones were
  made at the pooled shift with the other Level 1; texts all framed alike
  by a header that another setting reads in front of them; notes with one
  such text among them.

It prints by family the folders, the files, those --auto wrote alone (and
of them wrong), those the pool wrote right and wrong (goal: 0 wrong), and
the time per file of the pooled run.

usage: same_settings_eval.py [--cli PATH] [--seed S] [--folders N] [--mixed] [--only PARTS]
                             [--keep DIR] [--expect TABLE] [--table-out FILE]
"""
import argparse
import collections
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from cipher import encipher  # beside this script
import adversarial_files as adv
import eval_table

# A folder: the plain files by name with the setting each was enciphered
# with, names that are hard links to another name, and the command line's
# sources in order (None: the folder with -r, as a user gives a folder).
Folder = collections.namedtuple("Folder", "files links argv", defaults=({}, None))


def real_pieces(paths, mixed):
    def make(rng):
        cut = rng.choice([16, 40, 120, 400, 2000])
        n = rng.choice([3, 6, 12])
        level1, shift = rng.random() < 0.5, rng.randrange(0, 255)
        odd = set(rng.sample(range(n), rng.choice([0, 0, 1, 2]))) if mixed else set()
        files = {}
        for i, path in enumerate(rng.sample(paths, n)):
            with open(path, "rb") as f:
                data = f.read()
            start = rng.randrange(0, max(1, len(data) - cut)) if rng.random() < 0.3 else 0
            data = data[start:start + cut]
            if len(data) < 8:
                continue
            setting = (rng.random() < 0.5, rng.randrange(0, 255)) if i in odd else (level1, shift)
            files[f"f{i}"] = (data, *setting)
        return Folder(files)
    return make


def setting(rng, allowed=lambda level1, shift: True):
    while True:
        level1, shift = rng.random() < 0.5, rng.randrange(0, 255)
        if allowed(level1, shift):
            return level1, shift


def capital_notes(rng):
    level1, shift = setting(rng, adv.capital_allowed)
    return Folder({f"n{i}": (adv.capital_note(rng), level1, shift) for i in range(rng.randrange(3, 9))})


def notes_and_one_capital(rng):
    # The capital note's shift is 32 higher: the pooled shift reads it as
    # clean lower-case letters.
    level1, shift = setting(rng, lambda level1, shift: shift + 32 <= 254)
    files = {f"n{i}": (adv.short_note(rng, 40, 400), level1, shift) for i in range(5)}
    files["capital"] = (adv.capital_note(rng), level1, shift + 32)
    return Folder(files)


def lone_note(rng):
    """A note that alone leaves recover unsure, and often leaning to a wrong
    reading: a capital note, or a few words. Copies of it add no evidence."""
    level1, shift = setting(rng, adv.capital_allowed)
    note = adv.capital_note(rng) if rng.random() < 0.5 else adv.short_note(rng, 8, 40)
    return note, level1, shift


def note_and_copies(rng):
    note = lone_note(rng)
    return Folder({f"copy{i}": note for i in range(6)})


def note_given_six_times(rng):
    return Folder({"note": lone_note(rng)}, argv=["note"] * 6)


def hard_links_given_twice(rng):
    links = {f"link{i}": "note" for i in range(rng.randrange(1, 4))}
    return Folder({"note": lone_note(rng)}, links, argv=(["note"] + list(links)) * 2)


def short_notes_other_level1(rng):
    level1, shift = setting(rng)
    files = {f"n{i}": (adv.short_note(rng, 60, 2000), level1, shift) for i in range(rng.randrange(4, 11))}
    for i in range(rng.randrange(1, 4)):
        files[f"short{i}"] = (adv.short_note(rng, 16, 80), not level1, shift)
    return Folder(files)


def texts_framed_alike(rng):
    # Every text of the folder behind a header that one rival setting
    # reads, the same for all: the pool hears the rival in every file.
    other_level1, delta = rng.random() < 0.5, rng.randrange(1, 255)
    level1, shift = setting(rng, lambda level1, shift: (shift - delta) % 256 != 255)
    files = {}
    for i in range(rng.randrange(3, 7)):
        width = 2 * rng.randrange(8, 200)
        text = adv.clean_text(rng, width * rng.randrange(max(2, -(-adv.LEAST_TEXT // width)), max(3, 20000 // width)))
        head = adv.targa_head(width, len(text) // width, 8)
        files[f"t{i}"] = (adv.crafted(rng, head, text, other_level1=other_level1, delta=delta)[0],
                          level1, shift)
    return Folder(files)


def notes_and_one_crafted(rng):
    # Ordinary notes, and one text behind a header that a rival setting
    # reads: the notes must not carry it, nor it them.
    other_level1, delta = rng.random() < 0.5, rng.randrange(1, 255)
    level1, shift = setting(rng, lambda level1, shift: (shift - delta) % 256 != 255)
    files = {f"n{i}": (adv.short_note(rng, 40, 400), level1, shift) for i in range(rng.randrange(4, 9))}
    width = 2 * rng.randrange(8, 200)
    text = adv.clean_text(rng, width * rng.randrange(max(2, -(-adv.LEAST_TEXT // width)), max(3, 20000 // width)))
    files["crafted"] = (adv.crafted(rng, adv.targa_head(width, len(text) // width, 8), text,
                                    other_level1=other_level1, delta=delta)[0], level1, shift)
    return Folder(files)


def families(mixed):
    found = {
        "copyright": glob.glob("/usr/share/doc/*/copyright"),
        "etc": glob.glob("/etc/*"),
        "python": glob.glob("/usr/lib/python3*/*.py"),
        "icons": glob.glob("/usr/share/icons/**/*.png", recursive=True)[:2000],
        "manpages": glob.glob("/usr/share/man/man1/*.gz")[:2000],
    }
    out = {}
    for kind, paths in found.items():
        paths = sorted(p for p in paths if os.path.isfile(p) and os.access(p, os.R_OK))
        if len(paths) >= 12:
            out[kind] = ("real files", real_pieces(paths, mixed))
    for name, make in [
        ("capital notes", capital_notes),
        ("notes and one capital", notes_and_one_capital),
        ("one note, five copies", note_and_copies),
        ("one note given six times", note_given_six_times),
        ("hard links given twice", hard_links_given_twice),
        ("short notes at other level 1", short_notes_other_level1),
        ("texts framed alike", texts_framed_alike),
        ("notes and one crafted text", notes_and_one_crafted),
    ]:
        out[name] = ("adversarial", make)
    return out


def run(cli, options, source, folder, out):
    shutil.rmtree(out, True)
    os.mkdir(out)
    sources = ["-r", source] if folder.argv is None else [os.path.join(source, n) for n in folder.argv]
    start = time.monotonic()
    subprocess.run([cli, "decrypt", "--auto", *options, "--quiet", *sources, "--output-dir", out],
                   capture_output=True)
    elapsed = time.monotonic() - start
    written = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), "rb") as f:
            written[name] = f.read()
    return written, elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default="build/cli/varnholt-cli")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--folders", type=int, default=12, help="folders per family")
    parser.add_argument("--mixed", action="store_true")
    parser.add_argument("--only", help="comma-separated parts of family names to run (default: all)")
    parser.add_argument("--keep", metavar="DIR", help="copy each folder with a wrong file there")
    parser.add_argument("--expect", metavar="TABLE",
                        help="fail on any wrong plaintext and on a family that writes fewer right "
                             "plaintexts than TABLE (bench/same_settings_eval.expected)")
    parser.add_argument("--table-out", metavar="FILE", help="write the measured table there")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli) if os.path.exists(args.cli) else args.cli
    work = tempfile.mkdtemp(prefix="same-settings-")
    rows, digests = {}, {}
    try:
        for kind, (status, make) in families(args.mixed).items():
            if args.only and not any(part in kind for part in args.only.split(",")):
                continue
            # Each family its own stream of randomness.
            rng = random.Random(f"{args.seed}/{kind}")
            row = collections.Counter()
            inputs = eval_table.digest()
            for number in range(args.folders):
                folder = make(rng)
                for name, (data, level1, shift) in sorted(folder.files.items()):
                    inputs.update(b"%s %d %d %d\n" % (name.encode(), level1, shift, len(data)) + data)
                inputs.update(repr((sorted(folder.links.items()), folder.argv)).encode())
                source, out = os.path.join(work, "in"), os.path.join(work, "out")
                shutil.rmtree(source, True)
                os.mkdir(source)
                plains = {}
                for name, (data, level1, shift) in folder.files.items():
                    with open(os.path.join(source, name), "wb") as f:
                        f.write(encipher(data, level1, shift))
                    plains[name] = data
                for name, target in folder.links.items():
                    os.link(os.path.join(source, target), os.path.join(source, name))
                    plains[name] = plains[target]
                row["folders"] += 1
                row["files"] += len(plains)
                alone, _ = run(cli, [], source, folder, out)
                row["alone"] += len(alone)
                row["alone wrong"] += sum(data != plains[name] for name, data in alone.items())
                pooled, elapsed = run(cli, ["--same-settings"], source, folder, out)
                row["ms"] += 1000 * elapsed
                wrong = [name for name, data in pooled.items() if data != plains[name]]
                row["pooled"] += len(pooled) - len(wrong)
                row["wrong"] += len(wrong)
                if (wrong or any(data != plains[n] for n, data in alone.items())) and args.keep:
                    kept = os.path.join(args.keep, f"seed{args.seed}-{kind.replace(' ', '_')}-{number}")
                    shutil.copytree(source, kept, dirs_exist_ok=True)
                    with open(os.path.join(kept, "settings"), "w") as f:
                        for name, (_, level1, shift) in folder.files.items():
                            f.write(f"{name}: level1={level1} shift={shift}\n")
                        f.write(f"argv: {folder.argv or '-r'}\nwritten wrong: {wrong}\n")
            rows[kind] = (status, row)
            digests[kind] = eval_table.inputs(inputs)
    finally:
        shutil.rmtree(work, True)
    report(rows, args)
    measured = {kind: {"files": row["files"], "written": row["pooled"],
                       "wrong": row["wrong"] + row["alone wrong"], "inputs": digests[kind]}
                for kind, (_, row) in rows.items()}
    mixed = " --mixed" if args.mixed else ""
    return eval_table.check(f"decrypt --auto --same-settings, bench/same_settings_eval.py --seed {args.seed} "
                            f"--folders {args.folders}{mixed}", measured, args.expect, args.table_out)


def report(rows, args):
    print(f"decrypt --auto --same-settings on folders under one password ({args.cli}, seed {args.seed}"
          f"{', mixed' if args.mixed else ''})")
    print("alone: written by --auto file by file (wrong of them); pooled: written right by "
          "--same-settings; wrong: written wrong by it (goal 0)")
    header = (f"{'family':30} {'folders':>7} {'files':>6} {'alone':>6} {'wrong':>6} {'pooled':>7} "
              f"{'wrong':>6} {'ms/file':>8}")
    for status in ("real files", "adversarial"):
        names = [n for n, (s, _) in rows.items() if s == status]
        if not names:
            continue
        print(f"\n{status}\n{header}")
        total = collections.Counter()
        for name in names:
            total.update(rows[name][1])
            print(line(name, rows[name][1]))
        print(line("all " + status, total))


def line(name, row):
    share = f" ({100 * row['pooled'] / row['files']:.1f}% right)" if row["files"] else ""
    ms = row["ms"] / row["files"] if row["files"] else 0
    return (f"{name:30} {row['folders']:7} {row['files']:6} {row['alone']:6} {row['alone wrong']:6} "
            f"{row['pooled']:7} {row['wrong']:6} {ms:8.2f}{share}")


if __name__ == "__main__":
    sys.exit(main())
