#!/usr/bin/env python3
"""How often `varnholt-cli decrypt --auto` writes a wrong file, and how often a right one.

Builds a corpus in a temporary folder (never kept), family by family: real
files of many kinds from this machine (headers, catalogues, executables,
scripts, manual pages, images, fonts, compressed files, ...); generated
kinds (numeric tables, logs, prose, code pages and encodings, databases,
archives); the files of Windows and DOS desktops, written from their formats'
rules by bench/era_files.py (DOS code-page text with box drawing, Windows and
double-byte code pages, KOI8-R, UTF-16 in both byte orders, .ini and .reg,
MIME mail, HTML, RTF, BMP, ICO, GIF, PCX, TGA, TIFF, JPEG, WAV, AVI, MIDI,
ZIP, cabinets, PE and DOS programs, dBASE, Lotus 1-2-3, compound documents);
kinds added later and kept out of every rule and fit (this machine's Pascal,
Ada, PostScript, Type 1 fonts, jars, .deb packages, bitcode, terminfo, ...;
PDF, netpbm, XPM, cpio, pickles, DER, EBCDIC and other code pages, text in
Hindi and Thai, subtitles, vCard, written by bench/heldout_files.py); and an
adversarial section built to mislead a model of kinds (text whose reading at
another setting begins with a signature, narrow alphabets, doubled pairs,
files of mostly one byte, hex dumps, numeric tables, random bytes, base64,
box art, a text and a binary in one file, a signature or byte order mark
before the wrong kind, runs of 0xFF, odd lengths, text backwards), and
files built from how recover weighs its witnesses by
bench/adversarial_files.py (a BMP or WAV whose pixels or samples are text
with its pairs swapped, also through a pipe; text behind bytes that another
setting reads as a Targa, BMP, WAV or netpbm header framing it; a Targa
header Level 1 leaves as it is; quiet headerless 8-bit sound; all-capital
notes). Each file is enciphered with random settings; a real `decrypt --auto`
over each family's folder (or, for a pipe, over each file on standard input)
deciphers what it is sure of, and each file written is compared byte for
byte with the plain file. With --expect it fails on any wrong plaintext and
on a family that writes fewer right ones than a checked-in table
(bench/eval_table.py).

Per family it prints the files, those ambiguous by principle (see
ambiguity()), the wrong plaintexts written (goal 0), the right plaintexts
written of the files that are not ambiguous (goal at least 95%), the files
refused, and the time per file; then totals by status. A family's status
says whether it shaped the byte model or a rule chosen after a run
("fitted"), or neither ("held out", "adversarial"). Twenty files a family
show misses as rare as one in twenty; rarer ones (small bitmaps read as
text, say) show with --per-family 100 over a few seeds.

usage: recover_eval.py [--cli PATH] [--per-family N] [--only PARTS] [--seed S]
                       [--status S] [--show-wrong] [--keep-wrong DIR]
                       [--expect TABLE] [--table-out FILE]
The tree of small files beside file(1): bench/recover_tree_bench.py.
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
# Kinds whose structure spans the whole file (an ELF's section table at its
# end, a font's table directory) are taken whole, as users hold them: cut,
# their fields would point past the end. Larger files are passed over.
MAX_WHOLE_FILE = 4 * 1024 * 1024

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

def files_of(pattern, minimum=64, test=None, whole=False):
    patterns = [pattern] if isinstance(pattern, str) else pattern

    def pick(rng, count):
        files = sorted(f for p in patterns for f in glob.glob(p, recursive=True)
                       if os.path.isfile(f) and not os.path.islink(f)
                       and minimum <= os.path.getsize(f) <= (MAX_WHOLE_FILE if whole else 1 << 62))
        rng.shuffle(files)
        out = []
        for f in files:
            if len(out) >= count:
                break
            try:
                with open(f, "rb") as handle:
                    data = handle.read() if whole else handle.read(MAX_FILE)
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
            # A fixed date: the run's clock would change the files from run to run.
            z.writestr(zipfile.ZipInfo(f"file{i}.txt", (2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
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


# --- the adversarial section: files built to mislead a model of kinds --------

LOWER_PROSE = ENGLISH.lower().replace("\n", " ")

# Readings that begin with a signature: each is the prefix that a wrong
# setting shows, and the offset that turns it into the plain text's start.
# With 32, lower-case text read 32 lower is upper-case text with NULs for
# spaces ("riff on waves" is read as "RIFF\0ON\0WAVES").
SIGNATURE_READINGS = [
    (b"RIFF\0ON\0WAVES", 32, "ascii"),
    (b"RIFF\0AN\0AVI LIST", 32, "ascii"),
    (b"RIFF\0IN\0RMIDDATA", 32, "ascii"),
    (b"PK\x03\x04\x14\0\0\0\x08\0", 32, "ascii"),
    (b"MSCF\0\0\0\0", 32, "ascii"),
    (b"II\x2a\0", 32, "ascii"),
    (b"MM\0\x2a", 32, "ascii"),
    (b"SQLITE FORMAT 3\0", 32, "ascii"),
    (b"MTHD\0\0\0\x06\0\x01", 32, "ascii"),
    (b"OGGS\0\x02", 32, "ascii"),
    (b"BM\0\0\0\0", 32, "ascii"),
    (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 16, "cp1251"),
]


def signature_text(rng):
    prefix, offset, page = rng.choice(SIGNATURE_READINGS)
    swapped = rng.random() < 0.5
    start = bytes((b + offset) % 256 for b in prefix)
    if page == "ascii":
        body = words(rng, LOWER_PROSE, rng.randrange(200, 8000)).encode()
    else:
        body = words(rng, RUSSIAN.lower(), rng.randrange(200, 8000)).encode(page)
    if swapped:  # the signature shows with Level 1 read the other way
        start = swap_pairs(start + b" ")
        if len(start) % 2:
            start = start[:-1]
    data = start + b" " + body
    # The wrong setting must exist: its shift is the true one plus offset.
    return data, lambda level1, shift: (shift + offset) % 256 != 255


def digits_line(rng):
    return "".join(rng.choice("0123456789") for _ in range(rng.randrange(300, 12000))).encode() + b"\n"


def dna_line(rng):
    return "".join(rng.choice("ACGT") for _ in range(rng.randrange(300, 12000))).encode() + b"\n"


def hex_line(rng):
    return rng.randbytes(rng.randrange(150, 6000)).hex().encode() + b"\n"


def fasta(rng):
    out = []
    for i in range(rng.randrange(1, 6)):
        out.append(f">seq{i} chromosome {rng.randrange(1, 23)} position {rng.randrange(10**7)}")
        sequence = "".join(rng.choice("ACGT") for _ in range(rng.randrange(200, 3000)))
        width = rng.choice([60, 70, 80])
        out += [sequence[j:j + width] for j in range(0, len(sequence), width)]
    return ("\n".join(out) + "\n").encode()


def doubled_pairs(rng):
    # Each byte twice: at an even offset Level 1's swap leaves it as it is.
    text = words(rng, ENGLISH + GERMAN, rng.randrange(150, 5000)).encode()
    doubled = bytes(b for c in text for b in (c, c))
    return (b"#" if rng.random() < 0.5 else b"") + doubled


def mostly_one_byte(rng):
    size = rng.randrange(1000, 16000)
    fill = rng.choice([0, 0, 0xFF, 0x20])
    share = rng.uniform(0.6, 0.99)
    data = bytearray([fill]) * size
    while data.count(fill) > share * size:
        at = rng.randrange(size)
        record = rng.choice([words(rng, ENGLISH, 30).encode(), struct.pack("<IIH", rng.randrange(1 << 20),
                             rng.randrange(1 << 10), 1), rng.randbytes(16)])
        data[at:at + len(record)] = record
    return bytes(data[:size])


def dump_lines(data, line, end):
    """Lines of 16 bytes as hexdump and od print them: a run of lines like
    the one before becomes one "*"; last, the offset of the end."""
    out, previous, star = [], None, False
    for i in range(0, len(data), 16):
        row = data[i:i + 16]
        if row == previous:
            if not star:
                out.append("*")
            star = True
            continue
        previous, star = row, False
        out.append(line(i, row))
    out.append(end(len(data)))
    return ("\n".join(out) + "\n").encode()


def hexdump_c(rng):
    def line(i, row):
        hexes = " ".join(f"{b:02x}" for b in row[:8]) + "  " + " ".join(f"{b:02x}" for b in row[8:])
        text = "".join(chr(b) if 32 <= b < 127 else "." for b in row)
        return f"{i:08x}  {hexes:<48}  |{text}|"
    return dump_lines(binary_source(rng), line, lambda n: f"{n:08x}")


def od_tx1(rng):
    return dump_lines(binary_source(rng), lambda i, row: f"{i:07o} " + " ".join(f"{b:02x}" for b in row),
                      lambda n: f"{n:07o}")


def binary_source(rng):
    files = files_of("/usr/bin/*", 4096, is_elf)(rng, 1) or [rng.randbytes(4096)]
    data = files[0]
    start = rng.randrange(0, max(1, len(data) - 4096))
    return data[start:start + rng.randrange(256, 4096)]


def numeric_triples(rng):
    lines = [f"{rng.randrange(10**6)},{rng.randrange(10**4)},{rng.random():.6f}"
             for _ in range(rng.randrange(30, 1500))]
    return ("\n".join(lines) + "\n").encode()


def random_bytes(rng):
    return rng.randbytes(rng.choice([64, 200, 1000, 5000, 20000]))


from cipher import encipher, swap_pairs  # noqa: E402  (beside this script)
import era_files as era  # noqa: E402
import heldout_files as more  # noqa: E402
import adversarial_files as adv  # noqa: E402
import eval_table  # noqa: E402

# Families, each with where it stands: "fitted" families shaped the byte
# model (tools/make-byte-model.py reads the same folders or makes the same
# kinds) or a rule chosen after a run of them; "held out" families shaped
# neither (the era's kinds are new to every rule); "adversarial" families are
# built to mislead a model of kinds. The third field, when set, says why all
# of a family's files are ambiguous by principle.
UTF16_ORDER = "UTF-16/32: the other byte order with Level 1 is the same text"
IID = "independent symbols: the swapped reading is as likely"
FAMILIES = {}


def family(name, make, status, ambiguous=None, pipe=False):
    FAMILIES[name] = (make, status, ambiguous, pipe)


# The first corpus: this machine's files and generated kinds.
for name, make in [
    ("c header", files_of("/usr/include/**/*.h", 512)),
    ("message catalog", files_of("/usr/share/locale/**/*.mo")),
    ("elf executable", files_of("/usr/bin/*", 4096, is_elf, whole=True)),
    ("copyright text", files_of("/usr/share/doc/*/copyright", 512)),
    ("python source", files_of("/usr/lib/python3*/**/*.py", 512)),
    ("shell script", files_of("/usr/bin/*", 256, is_script(b"sh"))),
    ("man page troff", gunzipped("/usr/share/man/man[1-8]/*.gz")),
    ("man page gz", files_of("/usr/share/man/**/*.gz")),
    ("png icon", files_of("/usr/share/icons/**/*.png")),
    ("time zone", files_of("/usr/share/zoneinfo/**/*")),
    ("numeric csv", generated(numeric_csv)),
    ("whitespace text", generated(whitespace_text)),
    ("text utf-8 cyrillic", text_in("utf-8", RUSSIAN)),
    ("text cp1251", text_in("cp1251", RUSSIAN)),
]:
    family(name, make, "fitted")
family("font", files_of("/usr/share/fonts/**/*.[ot]tf", whole=True), "fitted")  # its check followed a run
# Its level 1 rule by UTF-8 followed a run.
family("text utf-8 chinese", text_in("utf-8", CHINESE), "fitted")
for name, make in [
    ("perl module", files_of("/usr/share/perl*/**/*.pm", 512)),
    ("perl script", files_of("/usr/bin/*", 256, is_script(b"perl"))),
    ("svg image", files_of("/usr/share/icons/**/*.svg")),
    ("html document", files_of("/usr/share/**/*.html", 512)),
    ("xml file", files_of("/usr/share/**/*.xml", 512)),
    ("javascript", files_of("/usr/share/**/*.js", 512)),
    ("locale definition", files_of("/usr/share/i18n/locales/*", 512)),
    ("doc gz", files_of("/usr/share/doc/**/*.gz")),
    ("python bytecode", files_of("/usr/lib/python3*/**/*.pyc")),
    ("shared library", files_of("/usr/lib/x86_64-linux-gnu/*.so.*", 4096, is_elf, whole=True)),
    ("static library", files_of("/usr/lib/x86_64-linux-gnu/*.a")),
    ("log file", generated(log_file)),
    ("define header", generated(define_header)),
    ("prose", generated(prose)),
    ("sqlite database", generated(sqlite_db)),
    ("wav audio", generated(wav_audio)),
    ("zip archive", generated(zip_archive)),
    ("tar archive", generated(tar_archive)),
    ("gzip data", compressed(lambda data: gzip.compress(data, mtime=0))),
    ("bzip2 data", compressed(bz2.compress)),
    ("xz data", compressed(lzma.compress)),
    ("text ascii", text_in("ascii", ENGLISH)),
    ("text utf-8 greek", text_in("utf-8", GREEK)),
    ("text utf-8 german", text_in("utf-8", GERMAN)),
    ("text cp1252", text_in("cp1252", FRENCH + GERMAN)),
    ("text cp1250", text_in("cp1250", POLISH)),
    ("short text", generated(short_text)),
    ("short binary", generated(short_binary)),
    ("css stylesheet", files_of("/usr/share/**/*.css", 512)),
    ("json data", files_of("/usr/share/**/*.json", 512)),
    ("sql script", files_of("/usr/share/**/*.sql", 512)),
    ("c++ header", files_of("/usr/include/c++/**/*", 512)),
    ("config file", files_of("/usr/share/**/*.conf", 256)),
    ("plain txt", files_of("/usr/share/**/*.txt", 512)),
    ("tcl source", files_of("/usr/share/**/*.tcl", 512)),
    ("charmap", gunzipped("/usr/share/i18n/charmaps/*.gz")),
    ("hex table", generated(hex_table)),
    ("email mbox", generated(email_mbox)),
    ("unified diff", generated(unified_diff)),
    ("yaml file", generated(yaml_file)),
    ("json records", generated(json_records)),
    ("sql dump", generated(sql_dump)),
    ("latex document", generated(latex)),
]:
    family(name, make, "held out")
for name, make in [
    ("text utf-16le bom", text_in("utf-16-le", ENGLISH + GERMAN, b"\xff\xfe")),
    ("text utf-16le", text_in("utf-16-le", ENGLISH + FRENCH)),
    ("text utf-16be", text_in("utf-16-be", GERMAN)),
    ("text utf-32le", text_in("utf-32-le", ENGLISH)),
]:
    family(name, make, "held out", UTF16_ORDER)

# The era's kinds: Windows and DOS desktops. DOS code-page text is in the
# byte model's fit (tools/make-byte-model.py makes it from other texts).
for page, languages in [("cp437", ["en", "de", "fr"]), ("cp850", ["de", "fr", "es"]),
                        ("cp852", ["cs", "pl", "hu"]), ("cp866", ["ru"])]:
    family(f"era dos {page} box", generated(era.dos_text(page, languages)), "fitted")
for page, languages in [("cp1250", ["cs", "pl", "hu"]), ("cp1251", ["ru"]),
                        ("cp1252", ["de", "fr", "es"]), ("cp1253", ["el"]), ("cp1254", ["tr"]),
                        ("cp1255", ["he"]), ("cp1257", ["lt"])]:
    family(f"era text {page}", generated(era.code_page_text(page, languages)), "held out")
# The byte model's double-byte class, and KOI8 and more Arabic script in its
# 8-bit class, were made after a run of these (from other texts:
# tools/make-byte-model.py).
for page, languages in [("cp1256", ["ar"]), ("koi8_r", ["ru"]), ("shift_jis", ["ja"]), ("gbk", ["zh"]),
                        ("big5", ["zh-tw"]), ("euc_kr", ["ko"])]:
    family(f"era text {page}", generated(era.code_page_text(page, languages)), "fitted")
family("era utf-16le bom", generated(era.utf16_text("le", True)), "held out", UTF16_ORDER)
family("era utf-16le", generated(era.utf16_text("le", False)), "held out", UTF16_ORDER)
family("era utf-16be", generated(era.utf16_text("be", False)), "held out", UTF16_ORDER)
family("era utf-16be bom", generated(era.utf16_text("be", True)), "held out", UTF16_ORDER)
family("era reg utf-16le", generated(era.reg5), "held out", UTF16_ORDER)
for name, make in [
    ("era reg regedit4", era.reg4), ("era html", era.html_page), ("era rtf", era.rtf_document),
    ("era bmp 24-bit", era.bmp_file(24)), ("era bmp 8-bit", era.bmp_file(8)),
    ("era bmp rle8", era.bmp_file(8, rle=True)), ("era gif", era.gif_file), ("era pcx", era.pcx_file),
    ("era tiff mm", era.tiff_file("MM")), ("era jpeg", era.jpeg_file),
    ("era wav 16-bit", era.wav_file(16)), ("era avi", era.avi_file), ("era midi", era.midi_file),
    ("era rmid", era.rmid_file), ("era zip", era.zip_era), ("era dos mz", era.dos_program),
    ("era dbase", era.dbase_table), ("era lotus wk1", era.lotus_wk1), ("era ole2 doc", era.ole2_document),
]:
    family(name, generated(make), "held out")
# Their failures were looked at: a UTF-16 reading took the whole file's pair
# repeats above the program's verified header, and the rule that followed
# was chosen on them.
for name, make in [("era pe exe", era.pe_file(False)), ("era pe dll", era.pe_file(True))]:
    family(name, generated(make), "fitted")
# Short ones were refused as text the classes explain poorly; the INI kind
# followed.
family("era ini", generated(era.ini_file), "fitted")
# Icons of 32-bit images were refused as their own pixels read with Level 1
# the other way; the rule on a structure's swapped reading followed.
family("era ico", generated(era.ico_file), "fitted")
# Mail with a base64 attachment of mostly zeros read best as binary zeros 65
# shifts on; the MIME kind and its framed attachment followed.
family("era mail qp base64", generated(era.mail_mime), "fitted")
# 8-bit sound lost to text at another shift: the shift that read the samples
# best by their pairs was not scored for them; the rivals' shifts followed.
family("era wav 8-bit", generated(era.wav_file(8)), "fitted")
# Cabinets lost to the files they store read at another shift; the folders'
# data blocks became data the cabinet frames.
family("era cab", generated(era.cab_file), "fitted")
# Their refusals were looked at beside the sound's before the rule on the
# rivals' shifts was chosen.
family("era tga", generated(era.tga_file), "fitted")
family("era tiff ii", generated(era.tiff_file("II")), "fitted")

for name, make, ambiguous in [
    ("adv signature reading", signature_text, None),
    ("adv digits", digits_line, IID),
    ("adv dna", dna_line, IID),
    ("adv hex string", hex_line, IID),
    ("adv dna fasta", fasta, None),
    ("adv doubled pairs", doubled_pairs, None),
    ("adv mostly one byte", mostly_one_byte, None),
    ("adv hexdump -C", hexdump_c, None),
    ("adv od -tx1", od_tx1, None),
    ("adv numeric triples", numeric_triples, None),
    ("adv random bytes", random_bytes, "random bytes: every setting is as likely"),
]:
    family(name, generated(make), "adversarial", ambiguous)

# Kinds added after the rules above were set and kept out of every fit:
# this machine's files of kinds no family above holds, and kinds written from
# their formats' rules by bench/heldout_files.py. A rule changed after
# looking at one of them moves it to "fitted".
PASCAL = files_of("/usr/share/fpcsrc/**/*.pas", 512)
POSTSCRIPT = files_of("/usr/share/ghostscript/**/*.ps", 512)
TYPE1 = files_of("/usr/share/fonts/X11/Type1/*.pfb", whole=True)
JAR = files_of("/usr/share/java/*.jar", 1024, whole=True)
# Each was refused whole, then got a kind of its own: their figures no
# longer say how recover does on kinds it was not made for.
KINDS_MADE_FOR_THEM = {"type1 font pfb", "llvm bitcode", "free pascal unit", "gobject typelib",
                       "compiled terminfo", "cpio archive", "der certificate"}
for name, make in [
    ("pascal source", PASCAL),
    ("ada source", files_of("/usr/lib/gcc/x86_64-linux-gnu/*/adainclude/*.ad[bs]", 512)),
    ("vim script", files_of("/usr/share/vim/vim*/**/*.vim", 512)),
    ("fish script", files_of("/usr/share/fish/**/*.fish", 256)),
    ("markdown", files_of(["/usr/lib/node_modules/**/*.md", "/usr/share/doc/nodejs/**/*.md"], 512)),
    ("restructuredtext", files_of("/usr/share/cmake-*/Help/**/*.rst", 512)),
    ("makefile", files_of(["/usr/share/fpcsrc/**/Makefile", "/usr/share/doc/**/Makefile*"], 512)),
    ("postscript", POSTSCRIPT),
    ("type1 font pfb", TYPE1),
    ("font metrics afm", files_of("/usr/share/fonts/type1/**/*.afm", 512)),
    ("java jar", JAR),
    ("java properties", files_of(["/usr/lib/google-cloud-sdk/**/*.properties",
                                  "/usr/lib/jvm/**/*.properties"], 256)),
    ("llvm bitcode", files_of("/usr/lib/postgresql/*/lib/bitcode/**/*.bc", 512, whole=True)),
    ("free pascal unit", files_of("/usr/lib/x86_64-linux-gnu/fpc/**/*.ppu", 512, whole=True)),
    ("gobject typelib", files_of("/usr/lib/x86_64-linux-gnu/girepository-1.0/*.typelib", whole=True)),
    ("compiled terminfo", files_of("/usr/lib/terminfo/**/*")),
    ("systemd unit", files_of("/usr/lib/systemd/system/*", 128)),
    ("xbm bitmap", files_of(["/usr/share/themes/**/*.xbm", "/usr/share/doc/**/*.xbm"])),
    ("batch file", files_of(["/usr/share/**/*.bat", "/usr/share/**/*.cmd", "/usr/lib/node_modules/**/*.cmd",
                             "/usr/lib/google-cloud-sdk/**/*.bat", "/usr/lib/google-cloud-sdk/**/*.cmd"], 128)),
    ("debian package", files_of("/var/cache/apt/archives/*.deb", 1024, whole=True)),
    ("pdf document", generated(more.pdf_document)),
    ("xpm image", generated(more.xpm_image)),
    ("cpio archive", generated(more.cpio_archive)),
    ("python pickle", generated(more.pickle_data)),
    ("der certificate", generated(more.der_certificate)),
    ("quoted csv", generated(more.quoted_csv)),
    ("assembler source", generated(more.assembler_source)),
    ("text utf-8 hindi", generated(more.script_text("hi"))),
    ("text utf-8 thai", generated(more.script_text("th"))),
    ("text utf-8 arabic", generated(more.script_text("ar"))),
    ("text utf-8 hebrew", generated(more.script_text("he"))),
    ("text ebcdic cp037", generated(more.code_page_text("cp037", ["en"], "\x25"))),
    ("text ebcdic cp500", generated(more.code_page_text("cp500", ["de", "fr"], "\x25"))),
    ("text iso-8859-5", generated(more.code_page_text("iso8859_5", ["ru"]))),
    ("text mac roman", generated(more.code_page_text("mac_roman", ["fr", "de"], "\r"))),
    ("text utf-7", generated(more.code_page_text("utf-7", ["ru", "el", "de"]))),
    ("text double utf-8", generated(more.double_encoded_utf8)),
    ("text cp/m ^z padded", generated(more.cpm_text)),
    ("wordstar document", generated(more.wordstar_document)),
    ("srt subtitles", generated(more.srt_subtitles)),
    ("vcard icalendar", generated(more.vcard_ical)),
    ("json lines escaped", generated(more.json_lines)),
    ("desktop entry", generated(more.desktop_entry)),
]:
    family(name, make, "fitted" if name in KINDS_MADE_FOR_THEM else "held out")

# Refused whole: base64 is no text the byte model knows; the armour's
# check followed.
family("pem certificate", files_of("/usr/share/ca-certificates/**/*.crt", 512), "fitted")

# Small bitmaps were written wrongly at a shift that made their few byte
# values printable; the netpbm check and the narrow-alphabet rule followed.
for magic in (b"P6", b"P5", b"P4"):
    family(f"netpbm {magic.decode().lower()}", generated(more.netpbm(magic)), "fitted")


def one_of(make):
    return lambda rng: make(rng, 1)[0]


for name, make in [
    ("adv base64 wrapped", more.base64_wrapped),
    ("adv base64 in json", more.base64_in_json),
    # Its wrong answers led to the narrow-alphabet rule: no longer independent.
    ("adv cp437 box art", more.cp437_box_art),
    ("adv two halves", more.two_halves([one_of(files_of("/usr/bin/*", 4096, is_elf)), one_of(TYPE1),
                                        lambda rng: gzip.compress(more.script_text("en")(rng), mtime=0)])),
    ("adv bom then 8-bit", more.bom_then_8bit),
    ("adv png then text", more.png_then_text),
    ("adv runs of 0xff", more.ff_runs),
    ("adv odd length", more.odd_length([one_of(PASCAL), one_of(POSTSCRIPT), one_of(TYPE1), one_of(JAR),
                                        more.pdf_document, more.der_certificate, more.script_text("hi")])),
    ("adv utf-8 bom binary", more.utf8_bom_binary),
    ("adv reversed text", more.reversed_text),
]:
    family(name, generated(make), "adversarial")


# Built from how recover weighs its witnesses (bench/adversarial_files.py):
# a rival reading that a structure or clean text supports at another
# setting, credit the rival borrows, a header Level 1 leaves as it is, a
# shift no byte value tells. Through a pipe ('-' as the source) recover
# sees the head alone.
CASE_TWIN = "case twins: capitals read 32 higher are clean lower-case letters"
for name, make, ambiguous, pipe in [
    ("adv bmp of swapped text", adv.bmp_of_swapped_text, None, False),
    ("adv bmp of swapped text, pipe", adv.bmp_of_swapped_text, None, True),
    ("adv wav of swapped text", adv.wav_of_swapped_text, None, False),
    ("adv wav of swapped text, pipe", adv.wav_of_swapped_text, None, True),
    ("adv targa head before text", adv.targa_before_text(False), None, False),
    ("adv targa head, tail on text", adv.targa_before_text(True), None, False),
    ("adv bmp head before text", adv.bmp_before_text, None, False),
    ("adv wav head before text", adv.wav_before_text, None, False),
    ("adv netpbm head before text", adv.netpbm_before_text, None, False),
    ("adv licence after 44 bytes", adv.licence_after_44_bytes, None, False),
    ("adv symmetric targa", adv.symmetric_targa, None, False),
    ("adv headerless 8-bit pcm", adv.decaying_sines, None, False),
    ("adv capital notes", lambda rng: (adv.capital_note(rng), adv.capital_allowed), CASE_TWIN, False),
    ("adv capital notes, told", lambda rng: (adv.capital_note_told(rng), adv.capital_allowed), None, False),
]:
    family(name, generated(make), "adversarial", ambiguous, pipe)
# And what the principles' other families hold: binary data uuencoded,
# files of checked kinds cut short or changed in a few bytes.
ELF = one_of(files_of("/usr/bin/*", 4096, is_elf, whole=True))
CHECKED_KINDS = [ELF, one_of(files_of("/usr/share/icons/**/*.png")), era.bmp_file(24), era.wav_file(16),
                 era.tga_file, era.zip_era, era.gif_file, more.pdf_document]
family("adv uuencoded binary", generated(adv.uuencoded(adv.one_of_makers([ELF, era.jpeg_file]))), "adversarial")
family("adv kinds cut or changed", generated(adv.cut_or_changed(adv.one_of_makers(CHECKED_KINDS))),
       "adversarial")


def ambiguity(plain, level1, shift, family_reason):
    """Why a file's settings cannot be known by principle, or None.

    A file is ambiguous when (1) another setting's reading of it is the same
    plain text byte for byte (content that Level 1's swap leaves as it is,
    such as doubled pairs at even offsets); (2) it is near-constant: 90% or
    more of one byte value, which recover documents that it cannot tell; or
    (3) its family is ambiguous as a whole: UTF-16/32 text, whose other byte
    order read with Level 1 is the same text, sequences of independent
    symbols (digits, DNA, hex) and random bytes, whose swapped reading is
    exactly as likely."""
    if family_reason:
        return family_reason
    if len(plain) and max(collections.Counter(plain).values()) >= 0.9 * len(plain):
        return "near-constant"
    # Another Level 1 reading equals the plain text where the swapped plain
    # text, shifted by one amount, is the plain text again.
    swapped = swap_pairs(plain)
    if plain:
        offset = (plain[0] - swapped[0]) % 256
        other_shift = (shift - offset) % 256
        if other_shift != 255 and swapped.translate(bytes((b + offset) % 256 for b in range(256))) == plain:
            return "identical under another setting"
    return None


def run_auto(cli, folder, out, pipe=False):
    """decrypt --auto over a folder's files, as a user runs it: one batch, or
    with pipe each file on its standard input ('-' as the source)."""
    os.mkdir(out)
    names = sorted(os.listdir(folder))
    start = time.monotonic()
    if pipe:
        for n in names:
            with open(os.path.join(folder, n), "rb") as f:
                data = f.read()
            subprocess.run([cli, "decrypt", "--auto", "--quiet", "-", os.path.join(out, n)],
                           input=data, capture_output=True)
    else:
        subprocess.run([cli, "decrypt", "--auto", "--quiet", "--output-dir", out] +
                       [os.path.join(folder, n) for n in names], capture_output=True)
    return time.monotonic() - start


def explain(cli, path):
    r = subprocess.run([cli, "recover", "--json", path], capture_output=True, text=True)
    try:
        item = json.loads(r.stdout.splitlines()[0])
    except (IndexError, json.JSONDecodeError):
        return r.stdout.strip()
    keep = {k: item[k] for k in ("kind", "level1", "shift", "margin", "fit", "witnesses") if k in item}
    keep["next"] = [(c["level1"], c["shift"], c["kind"], c["score"]) for c in item.get("candidates", [])[1:3]]
    return keep


def keep_wrong(cli, args, name, folder, file_name, plain, written, reason, level1, shift):
    stem = os.path.join(args.keep_wrong, f"seed{args.seed}_{name.replace(' ', '_').replace('/', '_')}_{file_name}")
    os.makedirs(args.keep_wrong, exist_ok=True)
    shutil.copyfile(os.path.join(folder, file_name), stem + ".enciphered")
    shutil.copyfile(written, stem + ".written")
    with open(stem + ".plain", "wb") as f:
        f.write(plain)
    view = subprocess.run([cli, "recover", os.path.join(folder, file_name)], capture_output=True, text=True)
    with open(stem + ".txt", "w") as f:
        f.write(f"family {name}, file {file_name}, seed {args.seed}, ambiguous: {reason or 'no'}\n"
                f"enciphered with level1={level1} shift={shift}\n"
                f"recover --json: {json.dumps(explain(cli, os.path.join(folder, file_name)))}\n\n"
                f"recover:\n{view.stdout}{view.stderr}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default=shutil.which("varnholt-cli") or "build/cli/varnholt-cli")
    parser.add_argument("--per-family", type=int, default=20, help="files of each family")
    parser.add_argument("--only", help="comma-separated parts of family names to run (default: all)")
    parser.add_argument("--status", help="comma-separated statuses to run: fitted, held out, adversarial")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", metavar="DIR", help="copy the enciphered corpus there, to look at a miss")
    parser.add_argument("--show-wrong", action="store_true",
                        help="print recover's view of every wrong plaintext written")
    parser.add_argument("--keep-wrong", metavar="DIR",
                        help="copy each wrong plaintext written there: the enciphered file, the plain "
                             "file, the file written, its settings and recover's view of it")
    parser.add_argument("--expect", metavar="TABLE",
                        help="fail on any wrong plaintext and on a family that writes fewer right "
                             "plaintexts than TABLE (bench/recover_eval.expected)")
    parser.add_argument("--table-out", metavar="FILE", help="write the measured table there")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli) if os.path.exists(args.cli) else args.cli
    work = tempfile.mkdtemp(prefix="varnholt-recover-eval-")
    rows, digests = {}, {}
    try:
        for name, (make, status, family_reason, pipe) in FAMILIES.items():
            if args.only and not any(part in name for part in args.only.split(",")):
                continue
            if args.status and status not in args.status.split(","):
                continue
            # Each family its own stream of randomness: adding a family
            # changes no other family's files.
            rng = random.Random(f"{args.seed}/{name}")
            folder = os.path.join(work, "corpus", name.replace(" ", "_").replace("/", "_"))
            os.makedirs(folder)
            truth = {}
            inputs = eval_table.digest()
            for i, item in enumerate(make(rng, args.per_family)):
                data, allowed = item if isinstance(item, tuple) else (item, None)
                while True:
                    level1, shift = rng.random() < 0.5, rng.randrange(255)
                    if allowed is None or allowed(level1, shift):
                        break
                file_name = f"f{i:03}"
                inputs.update(b"%d %d %d\n" % (level1, shift, len(data)) + data)
                with open(os.path.join(folder, file_name), "wb") as f:
                    f.write(encipher(data, level1, shift))
                truth[file_name] = (data, ambiguity(data, level1, shift, family_reason), level1, shift)
            out = os.path.join(work, "out", os.path.basename(folder))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            elapsed = run_auto(cli, folder, out, pipe) if truth else 0
            row = collections.Counter(files=len(truth))
            digests[name] = eval_table.inputs(inputs)
            for file_name, (data, reason, level1, shift) in truth.items():
                row["ambiguous"] += reason is not None
                target = os.path.join(out, file_name)
                if not os.path.exists(target):
                    row["refused"] += 1
                    continue
                with open(target, "rb") as f:
                    right = f.read() == data
                if not right:
                    row["wrong"] += 1
                    if args.show_wrong:
                        print(f"wrong: {name}/{file_name} ({reason or 'not ambiguous'}):",
                              explain(cli, os.path.join(folder, file_name)))
                    if args.keep_wrong:
                        keep_wrong(cli, args, name, folder, file_name, data, target, reason, level1, shift)
                else:
                    row["written right"] += 1
                    row["written clear"] += reason is None
            row["ms"] = 1000 * elapsed
            rows[name] = (status, row)
            print(f"  {name}: {row['files']} files, {row['wrong']} wrong, {row['refused']} refused",
                  file=sys.stderr)
            if not args.keep:
                shutil.rmtree(folder)
        if args.keep:
            shutil.copytree(os.path.join(work, "corpus"), args.keep, dirs_exist_ok=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report(rows, args)
    measured = {name: {"files": row["files"], "written": row["written right"], "wrong": row["wrong"],
                       "inputs": digests[name]} for name, (_, row) in rows.items()}
    return eval_table.check(f"decrypt --auto, bench/recover_eval.py --seed {args.seed} --per-family "
                            f"{args.per_family}", measured, args.expect, args.table_out)


def report(rows, args):
    print(f"decrypt --auto on files enciphered with random settings ({args.cli}, seed {args.seed})")
    print("wrong: wrong plaintexts written (goal 0); written: right plaintexts written of the files "
          "that are not ambiguous (goal >= 95%); ambiguous files are defined in ambiguity()")
    header = (f"{'family':32} {'files':>5} {'ambig':>5} {'wrong':>5} {'written':>8} "
              f"{'refused':>7} {'ms/file':>7}")
    totals = {}
    for status in ("fitted", "held out", "adversarial"):
        names = [n for n, (s, _) in rows.items() if s == status]
        if not names:
            continue
        print(f"\n{status} families" + {"fitted": " (they shaped the byte model or a rule)",
                                         "held out": " (used for no fit and no rule)",
                                         "adversarial": " (built from principles to mislead; "
                                                        "held out)"}[status])
        print(header)
        total = collections.Counter()
        for name in names:
            row = rows[name][1]
            total.update(row)
            print(line(name, row))
        print(line("all " + status, total))
        totals[status] = total
    everything = collections.Counter()
    for total in totals.values():
        everything.update(total)
    print()
    print(line("all families", everything))
    held = collections.Counter()
    for status in ("held out", "adversarial"):
        held.update(totals.get(status, {}))
    if held:
        print(line("held out and adversarial", held))


def line(name, row):
    clear = row["files"] - row["ambiguous"]
    written = f"{100 * row['written clear'] / clear:7.1f}%" if clear else f"{'-':>8}"
    ms = row["ms"] / row["files"] if row["files"] else 0
    return (f"{name:32} {row['files']:5} {row['ambiguous']:5} {row['wrong']:5} {written} "
            f"{row['refused']:7} {ms:7.2f}")


if __name__ == "__main__":
    sys.exit(main())
