#!/usr/bin/env python3
"""How well `varnholt-cli recover` names the settings of files a user keeps.

Builds a corpus in a temporary folder (never kept): real files of many kinds
from this machine's system folders and generated kinds (databases, audio,
archives, text in several encodings and code pages, short files), each
enciphered with random settings, plus random files. Then runs
`recover --json -r` over it and prints top-1 and top-3 accuracy by kind, the
share of random files that get an answer, the time per file, the time for a
tree of 10,000 files and for one file of 1 GiB.

The kinds are split in two. The development kinds were looked at while the
ranking was built; the held-out kinds were not, and their figures are the
measure of what the ranking does on kinds nobody tuned it for.

usage: recover_eval.py [--cli PATH] [--per-kind N] [--seed S] [--tree N]
"""
import argparse
import bz2
import collections
import glob
import gzip
import io
import json
import lzma
import math
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import wave
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

ENGLISH = (
    "It was the best of times, it was the worst of times, it was the age of wisdom, "
    "it was the age of foolishness, it was the epoch of belief, it was the epoch of "
    "incredulity, it was the season of Light, it was the season of Darkness.\n")
RUSSIAN = (
    "Все счастливые семьи похожи друг на друга, каждая несчастливая семья "
    "несчастлива по-своему. Всё смешалось в доме Облонских.\n")
GREEK = "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν, καὶ θεὸς ἦν ὁ λόγος.\n"
CHINESE = "道可道，非常道。名可名，非常名。无名天地之始；有名万物之母。\n"
GERMAN = "Über allen Gipfeln ist Ruh, in allen Wipfeln spürest du kaum einen Hauch.\n"
FRENCH = "Je pense, donc je suis. L'été dernier, nous étions à la plage près de Nîmes.\n"
POLISH = "Zażółć gęślą jaźń. Pchnąć w tę łódź jeża lub ośm skrzyń fig.\n"

# Kinds looked at while the ranking was built. Every other kind is held out.
DEVELOPMENT = {
    "text ascii", "text utf-8 cyrillic", "text utf-16le bom", "text cp1251", "png icon",
    "elf executable", "man page gz", "zip archive", "sqlite database", "wav audio",
    "python bytecode", "debian package",
}


def real(pattern, minimum=64):
    def pick(rng, count):
        files = [f for f in glob.glob(pattern, recursive=True)
                 if os.path.isfile(f) and not os.path.islink(f) and os.path.getsize(f) >= minimum]
        rng.shuffle(files)
        out = []
        for f in files[:count]:
            try:
                with open(f, "rb") as handle:
                    out.append(handle.read(1 << 20))
            except OSError:
                pass
        return out
    return pick


def generated(make):
    return lambda rng, count: [make(rng) for _ in range(count)]


def words(rng, text, size):
    parts = text.split(" ")
    out = []
    while sum(len(p) + 1 for p in out) < size:
        start = rng.randrange(len(parts))
        out.extend(parts[start:start + rng.randrange(3, 12)])
    return " ".join(out)


def text_in(encoding, source, bom=b""):
    return generated(lambda rng: bom + words(rng, source, rng.randrange(300, 20000)).encode(encoding))


def sqlite_db(rng):
    path = tempfile.mktemp(suffix=".db")
    con = sqlite3.connect(path)
    con.execute("create table t (id integer primary key, name text, value real)")
    con.executemany("insert into t (name, value) values (?, ?)",
                    [(words(rng, ENGLISH, 20), rng.random()) for _ in range(rng.randrange(5, 400))])
    con.commit()
    con.close()
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data


def wav_audio(rng):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(rng.choice([1, 2]))
        w.setsampwidth(2)
        w.setframerate(rng.choice([8000, 22050, 44100]))
        frequency = rng.uniform(100, 2000)
        volume = rng.uniform(500, 12000)
        w.writeframes(b"".join(struct.pack("<h", int(volume * math.sin(i * frequency / 7000)))
                               for i in range(rng.randrange(2000, 20000))))
    return buffer.getvalue()


def sample_files(rng, count=4):
    pool = glob.glob("/usr/share/common-licenses/*") + glob.glob("/usr/share/doc/*/copyright")
    return [open(p, "rb").read()[:40000] for p in rng.sample(pool, count)]


def zip_archive(rng):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for i, data in enumerate(sample_files(rng)):
            z.writestr(f"file{i}.txt", data)
    return buffer.getvalue()


def tar_archive(rng):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for i, data in enumerate(sample_files(rng)):
            info = tarfile.TarInfo(f"file{i}.txt")
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def compressed(compress):
    return generated(lambda rng: compress(b"".join(sample_files(rng))))


def short_text(rng):
    return words(rng, ENGLISH, rng.randrange(24, 80)).encode()


def short_binary(rng):
    return struct.pack("<IIHH", rng.randrange(1 << 16), rng.randrange(1 << 8), 1, 0) + bytes(
        rng.randrange(8, 40))


KINDS = {
    # real files
    "truetype font": real("/usr/share/fonts/truetype/**/*.ttf"),
    "opentype font": real("/usr/share/fonts/opentype/**/*.otf"),
    "type1 font": real("/usr/share/fonts/type1/**/*.[pa][fb][bm]"),
    "png icon": real("/usr/share/icons/**/*.png"),
    "svg image": real("/usr/share/icons/**/*.svg"),
    "man page gz": real("/usr/share/man/**/*.gz"),
    "debian package": real("/var/cache/apt/archives/*.deb"),
    "python bytecode": real("/usr/lib/python3*/**/*.pyc"),
    "python source": real("/usr/lib/python3/**/*.py", 512),
    "shared library": real("/usr/lib/x86_64-linux-gnu/*.so.*"),
    "static library": real("/usr/lib/x86_64-linux-gnu/*.a"),
    "elf executable": real("/usr/bin/*", 4096),
    "message catalog": real("/usr/share/locale/**/*.mo"),
    "c header": real("/usr/include/**/*.h", 512),
    "copyright text": real("/usr/share/doc/*/copyright", 512),
    "html document": real("/usr/share/doc/**/*.html", 512),
    "pdf document": real("/usr/share/**/*.pdf"),
    "time zone": real("/usr/share/zoneinfo/**/*"),
    "terminfo entry": real("/usr/share/terminfo/**/*"),
    "xml file": real("/usr/share/mime/**/*.xml"),
    "perl module": real("/usr/share/perl*/**/*.pm", 512),
    # generated files
    "sqlite database": generated(sqlite_db),
    "wav audio": generated(wav_audio),
    "zip archive": generated(zip_archive),
    "tar archive": generated(tar_archive),
    "gzip data": compressed(gzip.compress),
    "bzip2 data": compressed(bz2.compress),
    "xz data": compressed(lzma.compress),
    "text ascii": text_in("ascii", ENGLISH),
    "text utf-8 cyrillic": text_in("utf-8", RUSSIAN),
    "text utf-8 greek": text_in("utf-8", GREEK),
    "text utf-8 chinese": text_in("utf-8", CHINESE),
    "text utf-8 german": text_in("utf-8", GERMAN),
    "text utf-16le bom": text_in("utf-16-le", ENGLISH + GERMAN, b"\xff\xfe"),
    "text utf-16le": text_in("utf-16-le", ENGLISH + FRENCH),
    "text utf-16le cyrillic": text_in("utf-16-le", RUSSIAN),
    "text utf-16be bom": text_in("utf-16-be", ENGLISH, b"\xfe\xff"),
    "text utf-16be": text_in("utf-16-be", GERMAN),
    "text utf-32le": text_in("utf-32-le", ENGLISH),
    "text utf-32be": text_in("utf-32-be", FRENCH),
    "text cp1251": text_in("cp1251", RUSSIAN),
    "text cp1252": text_in("cp1252", FRENCH + GERMAN),
    "text cp1250": text_in("cp1250", POLISH),
    "short text": generated(short_text),
    "short binary": generated(short_binary),
}


def encipher(data, level1, shift):
    if level1:
        data = bytearray(data)
        data[0:len(data) - 1:2], data[1::2] = data[1::2], data[0:len(data) - 1:2]
    table = bytes((b + shift) % 256 for b in range(256))
    return bytes(data).translate(table)


def run_recover(cli, folder):
    start = time.monotonic()
    r = subprocess.run([cli, "recover", "--json", "-r", folder], capture_output=True)
    elapsed = time.monotonic() - start
    results = {}
    for line in r.stdout.decode().splitlines():
        item = json.loads(line)
        results[os.path.relpath(item["file"], folder)] = item
    return results, elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=shutil.which("varnholt-cli") or "build/cli/varnholt-cli")
    parser.add_argument("--per-kind", type=int, default=15)
    parser.add_argument("--random", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--tree", type=int, default=10000)
    parser.add_argument("--development-only", action="store_true",
                        help="show the development kinds only (while tuning)")
    parser.add_argument("--show-misses", action="store_true",
                        help="print the development kinds' misses and the answered random files")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="varnholt-recover-eval-")
    try:
        corpus = os.path.join(work, "corpus")
        os.mkdir(corpus)
        truth = {}
        for kind, make in KINDS.items():
            for i, data in enumerate(make(rng, args.per_kind)):
                level1, shift = rng.random() < 0.5, rng.randrange(255)
                name = f"{kind.replace(' ', '_')}.{i}"
                with open(os.path.join(corpus, name), "wb") as f:
                    f.write(encipher(data, level1, shift))
                truth[name] = (kind, level1, shift)
        for i in range(args.random):
            size = rng.choice([16, 64, 200, 1000, 5000, 20000, 100000])
            name = f"random.{i}"
            with open(os.path.join(corpus, name), "wb") as f:
                f.write(rng.randbytes(size))
            truth[name] = ("random", None, None)

        results, elapsed = run_recover(args.cli, corpus)
        stats = collections.defaultdict(lambda: [0, 0, 0])  # files, top-1, top-3
        answered = 0
        for name, (kind, level1, shift) in truth.items():
            item = results.get(name, {})
            if kind == "random":
                answered += "level1" in item
                if args.show_misses and "level1" in item:
                    print("random answered:", name, item["kind"], item["why"], item["score"])
                continue
            ranked = [(c["level1"], c["shift"]) for c in item.get("candidates", [])]
            if args.show_misses and kind in DEVELOPMENT and ranked[:1] != [(level1, shift)]:
                print("miss:", name, level1, shift, item.get("cannot_tell", ""),
                      [(c["level1"], c["shift"], c["kind"], c["score"])
                       for c in item.get("candidates", [])[:3]])
            s = stats[kind]
            s[0] += 1
            s[1] += ranked[:1] == [(level1, shift)]
            s[2] += (level1, shift) in ranked[:3]

        def table(title, kinds):
            total = [0, 0, 0]
            print(f"\n{title}\n{'kind':28} {'files':>5} {'top-1':>7} {'top-3':>7}")
            for kind in sorted(kinds):
                n, one, three = stats[kind]
                total = [total[0] + n, total[1] + one, total[2] + three]
                print(f"{kind:28} {n:5} {100 * one / n:6.1f}% {100 * three / n:6.1f}%")
            n, one, three = total
            print(f"{'all':28} {n:5} {100 * one / n:6.1f}% {100 * three / n:6.1f}%")

        development = [k for k in stats if k in DEVELOPMENT]
        held_out = [k for k in stats if k not in DEVELOPMENT]
        table("Development kinds (looked at while building the ranking)", development)
        if not args.development_only:
            table("Held-out kinds (not looked at)", held_out)
            table("Overall", list(stats))
        print(f"\nrandom files answered: {answered} of {args.random} "
              f"({100 * answered / args.random:.1f}%)")
        print(f"time per file: {1000 * elapsed / len(truth):.1f} ms "
              f"({len(truth)} files in {elapsed:.1f} s, one process)")

        # One file of 1 GiB (sparse after its enciphered start).
        big = os.path.join(work, "big")
        with open(big, "wb") as f:
            f.write(encipher(ENGLISH.encode() * 400, True, 77))
            f.truncate(1 << 30)
        start = time.monotonic()
        subprocess.run([args.cli, "recover", big], capture_output=True, check=True)
        print(f"one file of 1 GiB: {time.monotonic() - start:.3f} s (whole process)")

        # A tree of many files: copies of the corpus in folders of 100.
        if args.tree:
            tree = os.path.join(work, "tree")
            names = sorted(truth)
            for i in range(args.tree):
                folder = os.path.join(tree, f"d{i // 100:03}")
                os.makedirs(folder, exist_ok=True)
                shutil.copyfile(os.path.join(corpus, names[i % len(names)]),
                                os.path.join(folder, f"f{i}"))
            _, elapsed = run_recover(args.cli, tree)
            print(f"tree of {args.tree} files: {elapsed:.1f} s "
                  f"({1000 * elapsed / args.tree:.1f} ms per file)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
