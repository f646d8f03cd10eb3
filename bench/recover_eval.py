#!/usr/bin/env python3
"""How well `varnholt-cli recover` and `decrypt --auto` do on files a user keeps.

Builds a corpus in a temporary folder (never kept): real files of many kinds
from this machine (headers, message catalogues, executables, scripts, manual
pages, documentation, images, fonts, compressed files, ...) and generated
kinds (numeric tables, logs, upper-case #define headers, whitespace-heavy
text, prose in several languages, code pages and encodings, databases,
archives), each enciphered with random settings, plus random files. Then it
runs `recover --json -r` and `decrypt --auto --output-dir` over the corpus
and prints, by kind: top-1 and top-3, the files --auto wrote and the wrong
plaintexts among them; the random files answered; the time per file; and a
tree of 10,000 small files timed beside `file` over the same tree.

The kinds are split in two. Calibration kinds are those the byte model is
fitted on (tools/make-byte-model.py reads the same folders) and on which
--auto's margin threshold was chosen; held-out kinds were used for neither,
and their figures are the measure of what recover does on kinds nobody
tuned it for. The calibration table shows, for a range of thresholds, how
many files --auto would write and how many of them wrongly.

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

# Real files are cut here: recover reads 16 KiB, --auto writes the whole file.
MAX_FILE = 64 * 1024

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

# The kinds the byte model is fitted on and the --auto threshold calibrated
# on (tools/make-byte-model.py reads the same folders and generates the same
# kinds). Every other kind is held out.
CALIBRATION = {
    "c header", "message catalog", "elf executable", "copyright text", "python source",
    "shell script", "man page troff", "numeric csv", "whitespace text", "text utf-8 cyrillic",
    "text cp1251", "png icon", "man page gz", "time zone",
}
# Kinds where a refusal is right: the byte order of UTF-16 and UTF-32 and
# Level 1 explain the same bytes.
AMBIGUOUS_PREFIXES = ("text utf-16", "text utf-32")


def files_of(pattern, minimum=64, test=None):
    def pick(rng, count):
        files = sorted(f for f in glob.glob(pattern, recursive=True)
                       if os.path.isfile(f) and not os.path.islink(f)
                       and os.path.getsize(f) >= minimum)
        rng.shuffle(files)
        out = []
        for f in files:
            if len(out) >= count:
                break
            try:
                with open(f, "rb") as handle:
                    data = handle.read(MAX_FILE)
            except OSError:
                continue
            if test is None or test(data):
                out.append(data)
        return out
    return pick


def is_elf(data):
    return data[:4] == b"\x7fELF"


def is_script(language):
    return lambda data: data.startswith(b"#!") and language in data[:64]


def gunzipped(pattern):
    def pick(rng, count):
        out = []
        for data in files_of(pattern, 64)(rng, count * 2):
            try:
                out.append(gzip.decompress(data)[:MAX_FILE])
            except (OSError, EOFError):
                continue  # cut at MAX_FILE
            if len(out) >= count:
                break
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
    return generated(
        lambda rng: bom + words(rng, source, rng.randrange(300, 20000)).encode(encoding))


def numeric_csv(rng):
    columns = rng.randrange(2, 9)
    sep = rng.choice([",", ";", "\t", " "])
    rows = [sep.join(f"c{i}" for i in range(columns))] if rng.random() < 0.5 else []
    style = rng.choice(["int", "float", "mixed"])
    for _ in range(rng.randrange(20, 1500)):
        cells = []
        for _ in range(columns):
            if style == "int" or (style == "mixed" and rng.random() < 0.5):
                cells.append(str(rng.randrange(-1000, 100000)))
            else:
                cells.append(f"{rng.uniform(-100, 1000):.{rng.randrange(1, 6)}f}")
        rows.append(sep.join(cells))
    return ("\n".join(rows) + "\n").encode()


def log_file(rng):
    services = ["sshd", "cron", "kernel", "systemd", "nginx", "postfix/smtpd", "dhclient"]
    messages = ["Accepted publickey for root from 10.0.{}.{} port {}",
                "session opened for user backup by (uid={})", "Started Daily apt upgrade.",
                "connect from unknown[192.168.{}.{}]", "DHCPACK of 10.1.{}.{} from 10.1.0.1",
                "usb 1-{}: new high-speed USB device number {} using xhci_hcd",
                "GET /index.html HTTP/1.1 200 {}", "error: timeout after {} ms"]
    lines = []
    t = rng.randrange(1_600_000_000, 1_700_000_000)
    for _ in range(rng.randrange(20, 600)):
        t += rng.randrange(0, 90)
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(t))
        message = rng.choice(messages)
        message = message.format(*[rng.randrange(1, 65000) for _ in range(message.count("{}"))])
        lines.append(f"{stamp} host{rng.randrange(1, 9)} {rng.choice(services)}"
                     f"[{rng.randrange(100, 40000)}]: {message}")
    return ("\n".join(lines) + "\n").encode()


def define_header(rng):
    prefix = rng.choice(["REG", "GPIO", "USB", "SPI", "DMA", "IRQ", "CAN", "UART"])
    parts = ["CTRL", "STATUS", "MASK", "ENABLE", "DATA", "BASE", "OFFSET", "CLOCK", "RESET",
             "MODE", "FIFO", "LEVEL", "SHIFT", "TX", "RX", "ERR", "INT", "CFG"]
    guard = f"{prefix}_DEFS_H"
    lines = [f"#ifndef {guard}", f"#define {guard}", ""]
    for _ in range(rng.randrange(20, 500)):
        name = "_".join([prefix] + rng.sample(parts, rng.randrange(1, 4)))
        value = rng.choice([f"0x{rng.randrange(1 << 32):08X}", f"(1U << {rng.randrange(32)})",
                            str(rng.randrange(4096)), f"0x{rng.randrange(256):02X}U"])
        lines.append(f"#define {name:<40} {value}")
    lines.append(f"#endif /* {guard} */")
    return ("\n".join(lines) + "\n").encode()


def whitespace_text(rng):
    share = rng.uniform(0.7, 0.92)
    lines = []
    for _ in range(rng.randrange(30, 800)):
        word = words(rng, ENGLISH, rng.randrange(1, 12))[:12]
        indent = int(len(word) * share / (1 - share))
        lines.append(" " * indent + word)
    return ("\n".join(lines) + "\n").encode()


def prose(rng):
    # Sentences from the documentation, rearranged so that they are no copy
    # of a file the model was fitted on.
    pool = files_of("/usr/share/doc/*/copyright", 2048)(rng, 3)
    sentences = [s.strip() for d in pool for s in d.decode("utf-8", "replace").split(". ")]
    rng.shuffle(sentences)
    return (". ".join(sentences)[:rng.randrange(500, 30000)]).encode("utf-8", "replace")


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
    pool = sorted(glob.glob("/usr/share/common-licenses/*") + glob.glob("/usr/share/doc/*/copyright"))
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


def hex_table(rng):
    # Tables of code points as in collation and charmap files: hex digits
    # read with Level 1 swapped are still hex digits.
    lines = []
    for _ in range(rng.randrange(50, 1500)):
        lines.append(" ".join(f"{rng.randrange(0x3400, 0x9FFF):04X}"
                              for _ in range(rng.randrange(1, 10))))
    return ("\n".join(lines) + "\n").encode()


def email_mbox(rng):
    out = []
    for i in range(rng.randrange(2, 30)):
        t = time.gmtime(rng.randrange(1_500_000_000, 1_700_000_000))
        out.append(f"From user{i}@example.org {time.strftime('%a %b %d %H:%M:%S %Y', t)}\n"
                   f"Received: from mail{rng.randrange(9)}.example.org (10.0.0.{rng.randrange(255)})\n"
                   f"Message-ID: <{rng.randrange(1 << 40):x}@example.org>\n"
                   f"Date: {time.strftime('%a, %d %b %Y %H:%M:%S +0000', t)}\n"
                   f"From: User {i} <user{i}@example.org>\nTo: list@example.org\n"
                   f"Subject: {words(rng, ENGLISH, 30)}\nContent-Type: text/plain; charset=utf-8\n\n"
                   f"{words(rng, ENGLISH + GERMAN, rng.randrange(100, 1500))}\n\n")
    return "".join(out).encode()


def unified_diff(rng):
    import difflib
    source = files_of("/usr/include/**/*.h", 2048)(rng, 1)[0].decode("latin-1").splitlines()
    changed = [line.replace("int", "long") if rng.random() < 0.2 else line for line in source]
    changed = [line for line in changed if rng.random() > 0.05]
    return "\n".join(difflib.unified_diff(source, changed, "a/x.h", "b/x.h", lineterm="")).encode(
        "latin-1") + b"\n"


def yaml_file(rng):
    lines = ["---"]
    for i in range(rng.randrange(10, 300)):
        depth = rng.randrange(0, 4)
        key = "_".join(words(rng, ENGLISH, 8).split()[:2]).strip(",.").lower()
        value = rng.choice([str(rng.randrange(10000)), "true", "null", f'"{words(rng, ENGLISH, 20)}"'])
        lines.append("  " * depth + ("- " if rng.random() < 0.3 else "") + f"{key}: {value}")
    return ("\n".join(lines) + "\n").encode()


def json_records(rng):
    return json.dumps([{"id": i, "name": words(rng, ENGLISH + FRENCH, 20),
                        "value": rng.uniform(-1e4, 1e4), "tags": rng.sample(["a", "bb", "ccc", "dd"], 2)}
                       for i in range(rng.randrange(5, 300))], indent=rng.choice([None, 2]),
                      ensure_ascii=rng.random() < 0.5).encode()


def sql_dump(rng):
    lines = ["CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL);"]
    for i in range(rng.randrange(20, 600)):
        lines.append(f"INSERT INTO items VALUES ({i}, '{words(rng, ENGLISH, 20)}', "
                     f"{rng.uniform(0, 999):.2f});")
    return ("\n".join(lines) + "\n").encode()


def latex(rng):
    body = [r"\documentclass{article}", r"\usepackage[utf8]{inputenc}", r"\begin{document}"]
    for _ in range(rng.randrange(3, 60)):
        body.append(r"\section{" + words(rng, ENGLISH, 20) + "}")
        body.append(words(rng, ENGLISH + GERMAN, rng.randrange(200, 800)))
        body.append(r"\begin{equation} E_{%d} = \frac{\alpha^2}{\beta} \end{equation}" % rng.randrange(99))
    body.append(r"\end{document}")
    return ("\n".join(body) + "\n").encode()


KINDS = {
    # real files of this machine
    "c header": files_of("/usr/include/**/*.h", 512),
    "message catalog": files_of("/usr/share/locale/**/*.mo"),
    "elf executable": files_of("/usr/bin/*", 4096, is_elf),
    "copyright text": files_of("/usr/share/doc/*/copyright", 512),
    "python source": files_of("/usr/lib/python3*/**/*.py", 512),
    "shell script": files_of("/usr/bin/*", 256, is_script(b"sh")),
    "man page troff": gunzipped("/usr/share/man/man[1-8]/*.gz"),
    "man page gz": files_of("/usr/share/man/**/*.gz"),
    "png icon": files_of("/usr/share/icons/**/*.png"),
    "perl module": files_of("/usr/share/perl*/**/*.pm", 512),
    "perl script": files_of("/usr/bin/*", 256, is_script(b"perl")),
    "svg image": files_of("/usr/share/icons/**/*.svg"),
    "html document": files_of("/usr/share/**/*.html", 512),
    "xml file": files_of("/usr/share/**/*.xml", 512),
    "javascript": files_of("/usr/share/**/*.js", 512),
    "locale definition": files_of("/usr/share/i18n/locales/*", 512),
    "doc gz": files_of("/usr/share/doc/**/*.gz"),
    "python bytecode": files_of("/usr/lib/python3*/**/*.pyc"),
    "shared library": files_of("/usr/lib/x86_64-linux-gnu/*.so.*", 4096, is_elf),
    "static library": files_of("/usr/lib/x86_64-linux-gnu/*.a"),
    "font": files_of("/usr/share/fonts/**/*.[ot]tf"),
    "time zone": files_of("/usr/share/zoneinfo/**/*"),
    # generated kinds
    "numeric csv": generated(numeric_csv),
    "whitespace text": generated(whitespace_text),
    "log file": generated(log_file),
    "define header": generated(define_header),
    "prose": generated(prose),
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
    "text utf-16be": text_in("utf-16-be", GERMAN),
    "text utf-32le": text_in("utf-32-le", ENGLISH),
    "text cp1251": text_in("cp1251", RUSSIAN),
    "text cp1252": text_in("cp1252", FRENCH + GERMAN),
    "text cp1250": text_in("cp1250", POLISH),
    "short text": generated(short_text),
    "short binary": generated(short_binary),
    # held-out kinds added for a second, fresh check
    "css stylesheet": files_of("/usr/share/**/*.css", 512),
    "json data": files_of("/usr/share/**/*.json", 512),
    "sql script": files_of("/usr/share/**/*.sql", 512),
    "c++ header": files_of("/usr/include/c++/**/*", 512),
    "config file": files_of("/usr/share/**/*.conf", 256),
    "plain txt": files_of("/usr/share/**/*.txt", 512),
    "tcl source": files_of("/usr/share/**/*.tcl", 512),
    "charmap": gunzipped("/usr/share/i18n/charmaps/*.gz"),
    "hex table": generated(hex_table),
    "email mbox": generated(email_mbox),
    "unified diff": generated(unified_diff),
    "yaml file": generated(yaml_file),
    "json records": generated(json_records),
    "sql dump": generated(sql_dump),
    "latex document": generated(latex),
}


def encipher(data, level1, shift):
    if level1:
        data = bytearray(data)
        data[0:len(data) - 1:2], data[1::2] = data[1::2], data[0:len(data) - 1:2]
    table = bytes((b + shift) % 256 for b in range(256))
    return bytes(data).translate(table)


def decipher(data, level1, shift):
    data = bytes(data).translate(bytes((b - shift) % 256 for b in range(256)))
    return encipher(data, level1, 0)


def run_recover(cli, folder):
    start = time.monotonic()
    r = subprocess.run([cli, "recover", "--json", "-r", folder], capture_output=True)
    elapsed = time.monotonic() - start
    results = {}
    for line in r.stdout.splitlines():
        item = json.loads(line)
        results[os.path.relpath(item["file"], folder)] = item
    return results, elapsed


def run_auto(cli, corpus, names, out):
    """decrypt --auto over the corpus, as a user runs it: one batch."""
    os.mkdir(out)
    start = time.monotonic()
    subprocess.run([cli, "decrypt", "--auto", "--quiet", "--output-dir", out] +
                   [os.path.join(corpus, n) for n in names], capture_output=True)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=shutil.which("varnholt-cli") or "build/cli/varnholt-cli")
    parser.add_argument("--per-kind", type=int, default=40,
                        help="files of each calibration kind")
    parser.add_argument("--held-out-per-kind", type=int,
                        help="files of each held-out kind (default: --per-kind)")
    parser.add_argument("--random", type=int, default=200)
    parser.add_argument("--min-fit", type=float, default=0.5,
                        help="the threshold table's fit gate (recover's MinFit)")
    parser.add_argument("--only", help="comma-separated kinds to build (default: all)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--tree", type=int, default=10000)
    parser.add_argument("--no-auto", action="store_true", help="skip the decrypt --auto run")
    parser.add_argument("--keep", metavar="DIR",
                        help="copy the enciphered corpus there, to look at a miss")
    parser.add_argument("--show-misses", action="store_true",
                        help="print the misses and the wrong --auto answers")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="varnholt-recover-eval-")
    try:
        corpus = os.path.join(work, "corpus")
        os.mkdir(corpus)
        truth = {}
        plain = {}
        for kind, make in KINDS.items():
            if args.only and kind not in args.only.split(","):
                continue
            count = args.per_kind if kind in CALIBRATION else (args.held_out_per_kind or args.per_kind)
            for i, data in enumerate(make(rng, count)):
                level1, shift = rng.random() < 0.5, rng.randrange(255)
                name = f"{kind.replace(' ', '_')}.{i}"
                with open(os.path.join(corpus, name), "wb") as f:
                    f.write(encipher(data, level1, shift))
                truth[name] = (kind, level1, shift)
                plain[name] = data
        for i in range(args.random):
            size = rng.choice([16, 64, 200, 1000, 5000, 20000, 100000])
            name = f"random.{i}"
            with open(os.path.join(corpus, name), "wb") as f:
                f.write(rng.randbytes(size))
            truth[name] = ("random", None, None)

        results, elapsed = run_recover(args.cli, corpus)
        written = {}
        if not args.no_auto:
            out = os.path.join(work, "auto")
            auto_elapsed = run_auto(args.cli, corpus, sorted(truth), out)
            for name in os.listdir(out):
                with open(os.path.join(out, name), "rb") as f:
                    written[name] = f.read()

        # files, top-1, top-3, auto written, auto wrong, largest margin of a wrong top-1
        stats = collections.defaultdict(lambda: [0, 0, 0, 0, 0, 0.0])
        margins = collections.defaultdict(list)  # kind -> (margin, right) of answered files
        answered = random_written = 0
        for name, (kind, level1, shift) in truth.items():
            item = results.get(name, {})
            if kind == "random":
                answered += "level1" in item
                random_written += name in written
                continue
            ranked = [(c["level1"], c["shift"]) for c in item.get("candidates", [])]
            right = bool(ranked) and (
                ranked[0] == (level1, shift) or
                decipher(encipher(plain[name], level1, shift), *ranked[0]) == plain[name])
            s = stats[kind]
            s[0] += 1
            s[1] += right
            s[2] += (level1, shift) in ranked[:3]
            if ranked:
                margins[kind].append((item["margin"], right, item.get("fit", 1)))
                if not right:
                    s[5] = max(s[5], item["margin"])
            if name in written:
                s[3] += 1
                wrong = written[name] != plain[name]
                s[4] += wrong
                if wrong and args.show_misses:
                    print("wrong --auto:", name, item.get("kind"), item.get("margin"),
                          item.get("fit"), ranked[:1],
                          (level1, shift))
            if args.show_misses and not right:
                print("miss:", name, level1, shift, item.get("cannot_tell", ""),
                      [(c["level1"], c["shift"], c["kind"], c["score"])
                       for c in item.get("candidates", [])[:3]], item.get("margin"))

        def table(title, kinds):
            total = [0] * 5
            print(f"\n{title}\n{'kind':24} {'files':>5} {'top-1':>7} {'top-3':>7} "
                  f"{'auto':>7} {'wrong':>5} {'worst':>7}")
            for kind in sorted(kinds):
                n, one, three, auto, wrong, worst = stats[kind]
                total = [a + b for a, b in zip(total, [n, one, three, auto, wrong])]
                print(f"{kind:24} {n:5} {100 * one / n:6.1f}% {100 * three / n:6.1f}% "
                      f"{100 * auto / n:6.1f}% {wrong:5} {worst:7.1f}")
            n, one, three, auto, wrong = total
            print(f"{'all':24} {n:5} {100 * one / n:6.1f}% {100 * three / n:6.1f}% "
                  f"{100 * auto / n:6.1f}% {wrong:5}")
            plain_kinds = [k for k in kinds if not k.startswith(AMBIGUOUS_PREFIXES)]
            clear = sum(stats[k][0] for k in plain_kinds)
            if clear and not args.no_auto:
                print(f"--auto wrote {100 * sum(stats[k][3] for k in plain_kinds) / clear:.1f}% "
                      f"of the {clear} files that are not ambiguous (UTF-16/32 byte order)")

        print("auto: share of files decrypt --auto wrote; wrong: wrong plaintexts among them; "
              "worst: the largest margin of a wrong first answer (bits)")
        calibration = [k for k in stats if k in CALIBRATION]
        held_out = [k for k in stats if k not in CALIBRATION]
        table("Calibration kinds (the model fitted and the threshold chosen on them)",
              calibration)
        table("Held-out kinds (used for neither)", held_out)

        # What --auto would write at other thresholds, from the margins.
        print(f"\n{'threshold':>9} {'calibration: written':>21} {'wrong':>6} "
              f"{'held-out: written':>18} {'wrong':>6}")
        for threshold in (10, 20, 30, 40, 60, 80, 100, 150, 200, 300):
            row = []
            for kinds in (calibration, held_out):
                pairs = [p for k in kinds for p in margins[k]]
                n = sum(stats[k][0] for k in kinds)
                w = [right for margin, right, fit in pairs
                     if margin >= threshold and fit >= args.min_fit]
                row += [100 * len(w) / max(n, 1), len(w) - sum(w)]
            print(f"{threshold:9} {row[0]:20.1f}% {row[1]:6} {row[2]:17.1f}% {row[3]:6}")
        worst = max((m for k in calibration for m, right, _ in margins[k] if not right), default=0)
        print(f"largest margin of a wrong first answer on calibration kinds: {worst:.1f} bits")

        print(f"\nrandom files answered: {answered} of {args.random} "
              f"({100 * answered / args.random:.1f}%), written by --auto: {random_written}")
        print(f"recover: {1000 * elapsed / len(truth):.2f} ms per file "
              f"({len(truth)} files in {elapsed:.1f} s, one process)")
        if not args.no_auto:
            print(f"decrypt --auto: {1000 * auto_elapsed / len(truth):.2f} ms per file")
        if args.keep:
            shutil.copytree(corpus, args.keep, dirs_exist_ok=True)
        shutil.rmtree(corpus)

        # A tree of small files: copies of the starts of corpus files, in
        # folders of 100, read by recover -r and by file(1).
        if args.tree:
            tree = os.path.join(work, "tree")
            names = sorted(truth)
            listing = []
            for i in range(args.tree):
                folder = os.path.join(tree, f"d{i // 100:03}")
                os.makedirs(folder, exist_ok=True)
                name = names[i % len(names)]
                kind, level1, shift = truth[name]
                data = (encipher(plain[name][:4096], level1, shift) if name in plain
                        else rng.randbytes(rng.choice([64, 1000, 4096])))
                path = os.path.join(folder, f"f{i}")
                with open(path, "wb") as f:
                    f.write(data)
                listing.append(path)
            _, elapsed = run_recover(args.cli, tree)
            with open(os.path.join(work, "list"), "w") as f:
                f.write("\n".join(listing) + "\n")
            start = time.monotonic()
            subprocess.run(["file", "-f", os.path.join(work, "list")], capture_output=True)
            reference = time.monotonic() - start
            print(f"tree of {args.tree} small files: recover -r {elapsed:.1f} s, file {reference:.1f} s "
                  f"({elapsed / reference:.2f}x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
