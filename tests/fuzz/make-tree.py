#!/usr/bin/env python3
"""Writes a tree of small enciphered files for the ThreadSanitizer run of
varnholt-cli's threaded paths: make-tree.py FOLDER [COUNT]. FOLDER/mixed holds
the seeds' kinds and notes at random settings in nested folders (recover -r,
decrypt --auto -r); FOLDER/alike notes and tables under one password
(decrypt --auto --same-settings -r), a note given twice among them by a hard
link. Deterministic: the same tree every time."""
import importlib.util
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
seeds_source = importlib.util.spec_from_file_location("seeds", os.path.join(HERE, "make-seeds.py"))
seeds = importlib.util.module_from_spec(seeds_source)
seeds_source.loader.exec_module(seeds)


def main():
    top = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(33)
    kinds = list(seeds.SEEDS.values())
    for i in range(count):
        folder = os.path.join(top, "mixed", f"d{i % 7}", f"e{i % 3}")
        os.makedirs(folder, exist_ok=True)
        if i % 3 == 0:
            data = rng.choice(seeds.NOTES) * rng.randrange(1, 6)
        else:
            data = rng.choice(kinds)[0]
        with open(os.path.join(folder, f"f{i}.v"), "wb") as f:
            f.write(seeds.encipher(data, rng.random() < 0.5, rng.randrange(255)))
    alike = os.path.join(top, "alike")
    for i in range(count // 3):
        folder = os.path.join(alike, f"d{i % 5}")
        os.makedirs(folder, exist_ok=True)
        note = seeds.NOTES[i % len(seeds.NOTES)] * (1 + i % 4)
        with open(os.path.join(folder, f"n{i}.v"), "wb") as f:
            f.write(seeds.encipher(note, True, 81))
    os.link(os.path.join(alike, "d0", "n0.v"), os.path.join(alike, "d1", "n0-again.v"))


if __name__ == "__main__":
    main()
