#!/usr/bin/env python3
"""`varnholt-cli recover -r` over a tree of 10,000 enciphered files, beside
`file -b` over the same tree in the same run (goal: recover at most 1.25x).

The tree (in a temporary folder, never kept): a quarter each of gzipped
manual pages (/usr/share/man), PNG icons (/usr/share/icons), `copyright`
texts (/usr/share/doc) and pieces of shared libraries, each cut to 2, 8 or
20 KB and enciphered with random settings, in folders of 100. Both programs
run on the same processors (--cpus, through taskset), after one warm-up run
that brings the files into the page cache; each is timed --rounds times and
its best round counts, by wall-clock and by processor time.

usage: recover_tree_bench.py [--cli PATH] [--files N] [--cpus N] [--rounds N] [--also PATH...]
--also times other builds of varnholt-cli on the same tree (before and after
a change).
"""
import argparse
import glob
import os
import random
import resource
import shutil
import subprocess
import tempfile
import time

from cipher import encipher  # beside this script

SIZES = [2 * 1024, 8 * 1024, 20 * 1024]


def pool(pattern, test=None):
    out = sorted(p for p in glob.glob(pattern, recursive=True)
                 if os.path.isfile(p) and not os.path.islink(p) and os.path.getsize(p) >= 256)
    return [p for p in out if test is None or test(p)]


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def build_tree(rng, root, count):
    sources = [
        pool("/usr/share/man/**/*.gz"),
        pool("/usr/share/icons/**/*.png"),
        pool("/usr/share/doc/*/copyright"),
        pool("/usr/lib/x86_64-linux-gnu/*.so*", is_elf),
    ]
    paths = []
    for i in range(count):
        source = sources[i % 4]
        size = rng.choice(SIZES)
        with open(rng.choice(source), "rb") as f:
            if i % 4 == 3:  # a piece of a library, often from its middle
                length = os.fstat(f.fileno()).st_size
                start = 0 if rng.random() < 0.25 else rng.randrange(0, max(1, length - size)) & ~4095
                f.seek(start)
            data = f.read(size)
        folder = os.path.join(root, f"d{i // 100:03}")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"f{i:05}")
        with open(path, "wb") as f:
            f.write(encipher(data, rng.random() < 0.5, rng.randrange(255)))
        paths.append(path)
    return paths


def timed(command, pin):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(pin + command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, result.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=shutil.which("varnholt-cli") or "build/cli/varnholt-cli")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--cpus", type=int, default=2,
                        help="processors both programs run on (0: all, no taskset)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--also", nargs="+", default=[], metavar="PATH",
                        help="more builds of varnholt-cli to time on the same tree")
    parser.add_argument("--keep", metavar="DIR", help="copy the tree there (to profile recover on it)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="varnholt-tree-bench-")
    try:
        tree = os.path.join(work, "tree")
        paths = build_tree(rng, tree, args.files)
        listing = os.path.join(work, "list")
        with open(listing, "w") as f:
            f.write("\n".join(paths) + "\n")
        pin = []
        if args.cpus and shutil.which("taskset"):
            allowed = sorted(os.sched_getaffinity(0))[:args.cpus]
            pin = ["taskset", "-c", ",".join(map(str, allowed))]
        commands = {cli: [cli, "recover", "-r", tree] for cli in [args.cli] + args.also}
        commands["file"] = ["file", "-b", "-f", listing]
        for command in commands.values():  # warm-up: the page cache, libmagic's database
            timed(command, pin)
        best = {name: [1e9, 1e9] for name in commands}
        lines = {}
        for _ in range(args.rounds):
            for name, command in commands.items():
                wall, cpu, out = timed(command, pin)
                best[name] = [min(best[name][0], wall), min(best[name][1], cpu)]
                lines[name] = out.count(b"\n")
        fw, fc = best["file"]
        where = f"on {args.cpus} processors" if pin else "on every processor"
        print(f"tree of {args.files} files (man pages gz, PNG icons, copyright texts, library "
              f"pieces; 2/8/20 KB; enciphered), {where}, best of {args.rounds}:")
        print(f"  file -b     {fw:6.2f} s wall  {fc:6.2f} s processor  ({lines['file']} lines)")
        for name in commands:
            if name == "file":
                continue
            rw, rc = best[name]
            print(f"  recover -r  {rw:6.2f} s wall  {rc:6.2f} s processor  ({lines[name]} lines): "
                  f"{rw / fw:.2f}x wall, {rc / fc:.2f}x processor of file's (goal at most 1.25x)"
                  f"  [{name}]")
        if args.keep:
            shutil.copytree(tree, args.keep, dirs_exist_ok=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
