#!/usr/bin/env python3
"""How `varnholt-cli decrypt --auto --same-settings` does on folders enciphered
with one password, beside `decrypt --auto` file by file.

Builds folders in a temporary place (never kept): 3 to 12 pieces of this
machine's files of one family (copyright texts, /etc files, Python sources,
PNG icons, gzipped manual pages), cut to 16 bytes to 2 KB (from the start,
or from a random place, which leaves a piece of a compressed file that says
nothing), all enciphered with one random setting. It prints by family the
files, those --auto wrote alone, and those the pool wrote right and wrong
(goal: 0 wrong). With --mixed, 0 to 2 files of each folder are enciphered
with other settings, a false claim of one password: a piece that says
nothing about its settings must then be refused, not written on the claim.

usage: same_settings_eval.py [--cli PATH] [--seed S] [--folders N] [--mixed] [--keep DIR]
"""
import argparse
import glob
import os
import random
import shutil
import subprocess
import tempfile

from cipher import encipher  # beside this script


def families():
    found = {
        "copyright": glob.glob("/usr/share/doc/*/copyright"),
        "etc": glob.glob("/etc/*"),
        "python": glob.glob("/usr/lib/python3*/*.py"),
        "icons": glob.glob("/usr/share/icons/**/*.png", recursive=True)[:2000],
        "manpages": glob.glob("/usr/share/man/man1/*.gz")[:2000],
    }
    return {kind: [p for p in paths if os.path.isfile(p) and os.access(p, os.R_OK)]
            for kind, paths in found.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/cli/varnholt-cli")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--folders", type=int, default=12, help="folders per family")
    parser.add_argument("--mixed", action="store_true")
    parser.add_argument("--keep", metavar="DIR", help="copy each folder with a wrong file there")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="same-settings-")
    try:
        print(f"{'family':12} {'files':>6} {'alone':>6} {'pooled':>7} {'wrong':>6}")
        totals = [0, 0, 0, 0]
        for kind, paths in families().items():
            if len(paths) < 12:
                continue
            counts = [0, 0, 0, 0]
            for _ in range(args.folders):
                cut = rng.choice([16, 40, 120, 400, 2000])
                n = rng.choice([3, 6, 12])
                level1, shift = rng.random() < 0.5, rng.randrange(0, 255)
                odd = set(rng.sample(range(n), rng.choice([0, 0, 1, 2]))) if args.mixed else set()
                source, out = os.path.join(work, "in"), os.path.join(work, "out")
                for folder in source, out:
                    shutil.rmtree(folder, True)
                    os.mkdir(folder)
                plains = {}
                for i, path in enumerate(rng.sample(paths, n)):
                    with open(path, "rb") as f:
                        data = f.read()
                    start = rng.randrange(0, max(1, len(data) - cut)) if rng.random() < 0.3 else 0
                    data = data[start:start + cut]
                    if len(data) < 8:
                        continue
                    plains[f"f{i}"] = data
                    setting = ((rng.random() < 0.5, rng.randrange(0, 255)) if i in odd
                               else (level1, shift))
                    with open(os.path.join(source, f"f{i}"), "wb") as f:
                        f.write(encipher(data, *setting))
                counts[0] += len(plains)
                subprocess.run([args.cli, "decrypt", "--auto", "-r", source, "--output-dir", out],
                               capture_output=True)
                counts[1] += len(os.listdir(out))
                shutil.rmtree(out)
                os.mkdir(out)
                subprocess.run([args.cli, "decrypt", "--auto", "--same-settings", "-r", source,
                                "--output-dir", out], capture_output=True)
                for name in os.listdir(out):
                    with open(os.path.join(out, name), "rb") as f:
                        right = f.read() == plains[name]
                    counts[2 if right else 3] += 1
                    if not right and args.keep:
                        kept = os.path.join(args.keep, f"{kind}-{totals[0] + counts[0]}")
                        shutil.copytree(source, kept)
                        with open(os.path.join(kept, "wrong"), "w") as f:
                            f.write(f"{name}: level1={level1} shift={shift} odd={sorted(odd)}\n")
            print(f"{kind:12} {counts[0]:6} {counts[1]:6} {counts[2]:7} {counts[3]:6}")
            totals = [a + b for a, b in zip(totals, counts)]
        print(f"{'all':12} {totals[0]:6} {totals[1]:6} {totals[2]:7} {totals[3]:6}   "
              f"(pooled wrote {100 * totals[2] / max(totals[0], 1):.1f}% right, "
              f"alone {100 * totals[1] / max(totals[0], 1):.1f}%)")
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
