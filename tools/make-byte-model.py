#!/usr/bin/env python3
"""Writes recover/ByteModelTable.inc: the byte statistics behind recover's
byte model, fitted on files any Debian system has.

Each class of ordinary data gets the frequencies of its bytes; the table
stores 8 + log2 p (bits a byte saves against random bytes) in 1/256 bit.
One more table for each class stores what a byte pair says beyond
its two bytes (log2 p(b|a) / p(b), in 1/16 bit): read in the right
order and with the right shift, the neighbours of an ordinary file are
pairs that occur; a shifted or swapped reading makes pairs that do not.

The sources, and the bench families that share them (bench/recover_eval.py
marks those families "fitted"):
  prose    /usr/share/doc/*/copyright, manual pages (troff)
  code     /usr/include headers, Python sources, shell scripts in /usr/bin
  numbers  generated numeric tables
  spaces   generated whitespace-heavy text
  utf8     the translations in /usr/share/locale's catalogues, as UTF-8: of
           scripts of two bytes a letter (Cyrillic, Greek, ...)
  utf8wide the same of scripts of three bytes a character (CJK, Indic, Thai)
  8bit     the same translations in the Windows code page of their language,
           the Russian, Ukrainian and Bulgarian ones in KOI8 as well, and in the
           DOS code page (437, 850, 852, 866) with the frames,
           tables and shading that DOS programs drew in box-drawing
           characters
  binary   executables in /usr/bin and the catalogues themselves
  doublebyte the translations of Japanese, Chinese and Korean in their
           double-byte code pages (Shift-JIS, GBK, Big5, EUC-KR), lines
           ended as DOS and Windows ended them or as Unix does

The inputs are recorded in tools/byte-model-inputs.txt: the Debian packages
(name and version) whose files the fit may read, and every file it read (its
path, its package, the SHA-256 of the bytes read); the numeric tables and
spaced text are generated from fixed seeds, the DOS screens from their own.
It also holds the table's checksum and the classes whose rows are frozen:
kept from a fit whose inputs nobody recorded, which no recorded inputs give.

usage: make-byte-model.py --check [--out PATH]
       make-byte-model.py --record [--fresh] [--without PKG,...] [--keep] [--out PATH]
--check: the table at --out (recover's by default) must be the recorded one
(its checksum), and where the recorded packages are installed at their
versions, the fit on them must give every class that is not frozen; where
they are not, or a file's bytes differ, it says which and exits with status
77 (ctest's skip). --record: the fit on this system's packages (--fresh: only
those a fresh Debian 12 has with the project's scripts' packages, scripts/setup
test and debian/control's Build-Depends, and what they depend on), written
with a new record; --keep keeps the table and records the classes the fit
does not give as frozen. A new table and its record are one change, judged
by bench/recover_eval.py before and after.
"""
import argparse
import collections
import glob
import gzip
import hashlib
import math
import os
import pathlib
import random
import re
import struct
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
RECORD = ROOT / "tools" / "byte-model-inputs.txt"
# The status a skipped ctest reports.
SKIP = 77

# Bytes per class: enough for stable frequencies of the rare bytes.
CLASS_BYTES = 6_000_000
FILE_BYTES = 64 * 1024
# The pair statistics' prior, in the counts of a class scaled to a million bytes.
PRIOR = 20

# Windows code pages by the language of a catalogue.
CODE_PAGES = {
    "ru": "cp1251", "uk": "cp1251", "bg": "cp1251", "be": "cp1251", "sr": "cp1251",
    "mk": "cp1251", "pl": "cp1250", "cs": "cp1250", "sk": "cp1250", "hu": "cp1250",
    "hr": "cp1250", "sl": "cp1250", "ro": "cp1250", "de": "cp1252", "fr": "cp1252",
    "es": "cp1252", "it": "cp1252", "pt": "cp1252", "nl": "cp1252", "sv": "cp1252",
    "da": "cp1252", "nb": "cp1252", "fi": "cp1252", "ca": "cp1252", "el": "cp1253",
    "tr": "cp1254", "he": "cp1255", "ar": "cp1256", "fa": "cp1256", "ur": "cp1256",
    "lt": "cp1257", "lv": "cp1257", "et": "cp1257", "vi": "cp1258",
}

# The code pages Unix systems wrote Cyrillic in before UTF-8.
UNIX_CODE_PAGES = {"ru": "koi8_r"}

# DOS code pages by the language of a catalogue; English text in 437.
DOS_CODE_PAGES = {
    "en": "cp437", "de": "cp850", "fr": "cp850", "es": "cp850", "it": "cp850", "pt": "cp850",
    "nl": "cp850", "sv": "cp850", "da": "cp850", "nb": "cp850", "fi": "cp850", "ca": "cp850",
    "cs": "cp852", "pl": "cp852", "hu": "cp852", "sk": "cp852", "sl": "cp852", "hr": "cp852",
    "ro": "cp852", "ru": "cp866", "uk": "cp866", "bg": "cp866", "be": "cp866",
}

# The double-byte code pages by the locale of a catalogue.
DOUBLE_BYTE_PAGES = {"ja": "shift_jis", "ko": "euc_kr", "zh_CN": "gbk", "zh_HK": "big5",
                     "zh_TW": "big5"}

CLASSES = ["prose", "code", "numbers", "spaces", "utf8", "utf8wide", "8bit", "binary",
           "doublebyte"]


class Inputs:
    """The files the fit may read (those of the recorded packages) and what
    it read of them, in order."""

    def __init__(self, owners):
        self.owners = owners  # canonical path -> package
        self.read = []        # (path, package, "SHA256 COUNT" of the bytes read)

    def listing(self, pattern):
        return [p for p in sorted(glob.glob(pattern, recursive=True))
                if canonical(p) in self.owners]

    def bytes(self, path, limit=None):
        with open(path, "rb") as f:
            data = f.read() if limit is None else f.read(limit)
        self.read.append((path, self.owners[canonical(path)],
                          f"{hashlib.sha256(data).hexdigest()} {len(data)}"))
        return data


INPUTS = Inputs({})


def canonical(path):
    """A path as dpkg lists it on a merged /usr: /bin/ls and /usr/bin/ls alike."""
    return os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))


def files(pattern, test=None, minimum=256):
    for path in INPUTS.listing(pattern):
        if not os.path.isfile(path) or os.path.islink(path) or os.path.getsize(path) < minimum:
            continue
        try:
            data = INPUTS.bytes(path, FILE_BYTES)
        except OSError:
            continue
        if test is None or test(data):
            yield path, data


def take(sources, limit):
    """Bytes from the sources, spread over them in turn, up to limit."""
    out = []
    total = 0
    iterators = [iter(s) for s in sources]
    while iterators and total < limit:
        for it in list(iterators):
            try:
                data = next(it)
            except StopIteration:
                iterators.remove(it)
                continue
            out.append(data)
            total += len(data)
    return out


def spread(pattern, test=None, step=7):
    """Every step-th matching file: many packages rather than the first few."""
    for i, (_, data) in enumerate(files(pattern, test)):
        if i % step == 0:
            yield data


def manual_pages():
    for i, path in enumerate(INPUTS.listing("/usr/share/man/man[1-8]/*.gz")):
        if i % 11:
            continue
        try:
            yield gzip.decompress(INPUTS.bytes(path))[:FILE_BYTES]
        except (OSError, EOFError):
            continue


def catalogue_strings(path):
    """The translated strings of a gettext catalogue."""
    data = INPUTS.bytes(path)
    if len(data) < 28:
        return []
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    count, _, translations = struct.unpack(order + "III", data[8:20])
    out = []
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[translations + 8 * i:translations + 8 * i + 8])
        out.append(data[offset:offset + length].replace(b"\0", b"\n"))
    return out


def translations(encode):
    by_language = {}
    for path in INPUTS.listing("/usr/share/locale/*/LC_MESSAGES/*.mo"):
        language = path.split("/")[4].split("_")[0].split("@")[0]
        by_language.setdefault(language, []).append(path)
    for language, paths in sorted(by_language.items()):
        text = b"\n".join(s for p in paths[:6] for s in catalogue_strings(p))[:200_000]
        data = encode(language, text)
        if data:
            yield data


def as_utf8(wide):
    def encode(language, text):
        try:
            decoded = text.decode("utf-8")
        except UnicodeDecodeError:
            return None
        if sum(ord(c) > 127 for c in decoded) <= len(decoded) // 10:
            return None
        three = sum(ord(c) >= 0x800 for c in decoded) > sum(0x80 <= ord(c) < 0x800 for c in decoded)
        return text if three == wide else None
    return encode


def in_code_page(pages):
    def encode(language, text):
        page = pages.get(language)
        if not page:
            return None
        try:
            return text.decode("utf-8").encode(page, errors="ignore")
        except UnicodeDecodeError:
            return None
    return encode


def frame(rng, words, double):
    """A box or a table as DOS programs drew them, CR LF lines."""
    tl, h, tee, tr, v, left, cross, right, bl, bottom, br = (
        "╔═╦╗║╠╬╣╚╩╝" if double else "┌─┬┐│├┼┤└┴┘")
    widths = [rng.randrange(6, 28) for _ in range(rng.randrange(1, 6))]
    margin = " " * rng.choice([0, 0, 2, 4, 10, 20])
    lines = [tl + tee.join(h * w for w in widths) + tr]
    for row in range(rng.randrange(1, 16)):
        cells = []
        for w in widths:
            text = " ".join(rng.choice(words) for _ in range(3))[:w - 2]
            cells.append((" " + text).ljust(w) if rng.random() < 0.7 else text.rjust(w - 1) + " ")
        lines.append(v + v.join(cells) + v)
        if rng.random() < 0.2 or row == 0:
            lines.append(left + cross.join(h * w for w in widths) + right)
    lines.append(bl + bottom.join(h * w for w in widths) + br)
    if rng.random() < 0.3:  # a shadow, a bar, a shaded area
        lines.append(margin + " " + rng.choice("░▒▓█▀▄") * (sum(widths) + len(widths)))
    return "".join(margin + line + "\r\n" for line in lines)


def dos_document(rng, lines):
    """Text lines between frames, rules and menus, as DOS programs' screens,
    help files and README files had them."""
    words = [w for line in lines for w in line.split() if len(w) < 20] or ["README"]
    out = []
    i = 0
    while i < len(lines):
        roll = rng.random()
        if roll < 0.15:
            out.append(frame(rng, words, rng.random() < 0.5))
        elif roll < 0.2:
            out.append(rng.choice("═─") * rng.randrange(20, 80) + "\r\n")
        elif roll < 0.25:
            item = " ".join(rng.choice(words) for _ in range(2))
            out.append(f"  {rng.choice('■►•')} {item}\r\n")
        else:
            take = rng.randrange(1, 8)
            out.append("\r\n".join(lines[i:i + take]) + "\r\n")
            i += take
    return "".join(out)


def dos_code_pages():
    rng = random.Random(437)  # its own, so that the other classes stay as they are
    by_language = {}
    for path in INPUTS.listing("/usr/share/locale/*/LC_MESSAGES/*.mo"):
        language = path.split("/")[4].split("_")[0].split("@")[0]
        by_language.setdefault(language, []).append(path)
    english = [d.decode("utf-8", "replace") for _, d in files("/usr/share/doc/*/copyright")][::9]
    texts = {"en": "\n".join(english)}
    for language, paths in sorted(by_language.items()):
        if language in DOS_CODE_PAGES and language != "en":
            texts[language] = b"\n".join(s for p in paths[:6] for s in catalogue_strings(p)).decode(
                "utf-8", "replace")
    for language, text in sorted(texts.items()):
        # About as much as the Windows code pages give the class.
        lines = [line.strip() for line in text[:40_000].splitlines() if line.strip()]
        page = DOS_CODE_PAGES[language]
        if language in ("de", "fr") and rng.random() < 0.5:
            page = "cp437"  # it had their letters too
        yield dos_document(rng, lines).encode(page, errors="replace") + b"\x1a"


def double_byte_catalogues(locale):
    """One locale's catalogues in its double-byte code page, every other one
    with CR LF line ends."""
    page = DOUBLE_BYTE_PAGES[locale]
    for i, path in enumerate(INPUTS.listing(f"/usr/share/locale/{locale}/LC_MESSAGES/*.mo")):
        text = b"\n".join(catalogue_strings(path)).decode("utf-8", "replace")
        data = text.replace("\n", "\r\n" if i % 2 else "\n").encode(page, errors="ignore")
        if len(data) >= 256:
            yield data


def numeric_tables(rng):
    while True:
        columns = rng.randrange(2, 9)
        sep = rng.choice([",", ";", "\t", " ", "|"])
        rows = []
        for _ in range(rng.randrange(20, 800)):
            rows.append(sep.join(
                str(rng.randrange(-1000, 100000)) if rng.random() < 0.5
                else f"{rng.uniform(-100, 1000):.{rng.randrange(1, 6)}f}" for _ in range(columns)))
        yield ("\n".join(rows) + "\n").encode()


def spaced_text(rng, words):
    while True:
        share = rng.uniform(0.6, 0.95)
        lines = []
        for _ in range(rng.randrange(30, 800)):
            word = " ".join(rng.choice(words) for _ in range(rng.randrange(1, 4)))
            lines.append(" " * int(len(word) * share / (1 - share)) + word)
        yield ("\n".join(lines) + "\n").encode()


def is_elf(data):
    return data[:4] == b"\x7fELF"


def is_script(data):
    return data.startswith(b"#!") and b"sh" in data[:32]


def setup_packages():
    """What scripts/setup test installs and debian/control's Build-Depends."""
    names = []
    setup = (ROOT / "scripts" / "setup").read_text()
    for block in re.findall(r"PACKAGES\+?=\((.*?)\)", setup, re.S):
        for line in block.splitlines():
            names += line.split("#")[0].split()
    control = (ROOT / "debian" / "control").read_text()
    depends = re.search(r"^Build-Depends:(.*?)^\S", control, re.S | re.M).group(1)
    for item in depends.split(","):
        name = item.strip().split(" ")[0].split("(")[0]
        if name and not name.startswith("debhelper-compat"):
            names.append(name)
    return names


def installed():
    """Package -> version of every installed package."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Version}\t${db:Status-Status}\n"],
                         capture_output=True, text=True, check=True).stdout
    return {name: version for name, version, status in
            (line.split("\t") for line in out.splitlines()) if status == "installed"}


def wanted_packages(versions):
    """The packages of a fresh Debian 12 (priority required, apt) and the
    project's, with what they depend on (the first installed alternative),
    as this system has them."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Priority}\n"],
                         capture_output=True, text=True, check=True).stdout
    roots = [n for n, priority in (l.split("\t") for l in out.splitlines()) if priority == "required"]
    roots += ["apt"] + setup_packages()
    roots = [r for r in roots if r in versions]
    listing = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--installed", "--no-recommends", "--no-suggests",
         "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances"] + roots,
        capture_output=True, text=True, check=True).stdout
    # package -> groups of alternatives, each alternative a list of names
    # (a virtual package's providers).
    depends, current, group = {}, None, []
    for line in listing.splitlines():
        if not line.startswith(" "):
            current = line.strip()
            depends.setdefault(current, [])
            group = []
        elif line.startswith("    "):
            if group:
                group[-1].append(line.strip())
        else:
            kind, _, name = line.strip().partition(": ")
            if kind.lstrip("|") not in ("Depends", "PreDepends"):
                continue
            group.append([name.strip("<>")])
            if not kind.startswith("|"):
                depends[current].append(group)
                group = []
    wanted, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in wanted or name not in versions:
            continue
        wanted.add(name)
        for alternatives in depends.get(name, []):
            for names in alternatives:
                chosen = next((n for n in names if n in versions), None)
                if chosen:
                    todo.append(chosen)
                    break
    return sorted(wanted)


def owners(packages):
    """Canonical path -> package, for the files of these packages."""
    info = pathlib.Path("/var/lib/dpkg/info")
    out = {}
    for package in packages:
        for name in (f"{package}.list", f"{package}:amd64.list", f"{package}:all.list"):
            if (info / name).exists():
                for path in (info / name).read_text(errors="replace").splitlines():
                    if path and not os.path.isdir(path):
                        out[canonical(path)] = package
    return out


def fit():
    """The table's rows by class, fitted on INPUTS: its gains' lines and its
    pairs' lines."""
    rng = random.Random(23)
    words = [w for _, d in files("/usr/share/common-licenses/*")
             for w in d.decode("latin-1").split() if w.isalpha()][:20000]
    sources = {
        "prose": [spread("/usr/share/doc/*/copyright", step=3), manual_pages()],
        "code": [spread("/usr/include/**/*.h", step=5), spread("/usr/lib/python3*/**/*.py"),
                 spread("/usr/bin/*", is_script, step=1)],
        "numbers": [numeric_tables(rng)],
        "spaces": [spaced_text(rng, words)],
        "utf8": [translations(as_utf8(False))],
        "utf8wide": [translations(as_utf8(True))],
        "8bit": [translations(in_code_page(CODE_PAGES)), dos_code_pages(),
                 translations(in_code_page(UNIX_CODE_PAGES))],
        "binary": [spread("/usr/bin/*", is_elf, step=5), spread("/usr/share/locale/**/*.mo", step=9),
                   spread("/usr/lib/x86_64-linux-gnu/*.so.*", is_elf, step=9)],
        "doublebyte": [double_byte_catalogues(locale) for locale in sorted(DOUBLE_BYTE_PAGES)],
    }
    unigrams = {}
    pairs = {}
    pooled = {}
    for name in CLASSES:
        chunks = take(sources[name], CLASS_BYTES)
        counts = [0] * 256
        class_pairs = [0] * 65536
        for data in chunks:
            for b, n in collections.Counter(data).items():
                counts[b] += n
            for pair, n in collections.Counter(zip(data, data[1:])).items():
                class_pairs[pair[0] << 8 | pair[1]] += n
        total = sum(counts)
        print(f"{name}: {total} bytes from {len(chunks)} files", file=sys.stderr)
        # Counts scaled to a million bytes, the unit of PRIOR.
        weight = 1e6 / total
        pairs[name] = [c * weight for c in class_pairs]
        pooled[name] = [c * weight for c in counts]
        # A byte never seen still occurs: half a count, and a floor of
        # a tenth of a per cent of random bytes.
        p = [(c + 0.5) / (total + 128) for c in counts]
        unigrams[name] = [0.999 * v + 0.001 / 256 for v in p]

    # p(b|a) with a Dirichlet prior of PRIOR pseudo-counts spread as p(b):
    # after a rare byte the next one says little (log ratio near 0), after a
    # common one a pair never seen says much against the reading.
    pmi = {}
    for name in CLASSES:
        single = pooled[name]
        single_total = sum(single)
        p = [(c + 0.5) / (single_total + 128) for c in single]
        values = []
        for a in range(256):
            context = sum(pairs[name][a << 8 | b] for b in range(256))
            for b in range(256):
                conditional = (pairs[name][a << 8 | b] + PRIOR * p[b]) / (context + PRIOR)
                values.append(max(-127, min(127, round(16 * math.log2(conditional / p[b])))))
        pmi[name] = values

    rows = {}
    for name in CLASSES:
        values = [round(256 * (8 + math.log2(p))) for p in unigrams[name]]
        gains = ["        " + ", ".join(str(v) for v in values[row:row + 16]) + ","
                 for row in range(0, 256, 16)]
        pair_lines = ["        " + ",".join(str(v) for v in pmi[name][row:row + 32]) + ","
                      for row in range(0, 65536, 32)]
        rows[name] = (gains, pair_lines)
    return rows


def render(rows):
    out = ["// Generated by tools/make-byte-model.py from the files of the Debian packages",
           "// that tools/byte-model-inputs.txt records; do not edit by hand. Per class: 256",
           "// x (8 + log2 p) in 1/256 bit, and 65536 x log2 (p(b|a) / p(b)) in 1/16 bit,",
           "// indexed a * 256 + b.",
           f"// Classes: {', '.join(CLASSES)}.",
           "inline constexpr std::int16_t FittedGains[][256] = {"]
    for name in CLASSES:
        out += [f"    {{ // {name}"] + rows[name][0] + ["    },"]
    out += ["};", "inline constexpr std::int8_t FittedPairBits[][65536] = {"]
    for name in CLASSES:
        out += [f"    {{ // {name}"] + rows[name][1] + ["    },"]
    out.append("};")
    return "\n".join(out) + "\n"


def table_rows(text):
    """The rows by class of a table this tool wrote."""
    rows = {name: ([], []) for name in CLASSES}
    part, name = -1, None
    for line in text.splitlines():
        if line.startswith("inline constexpr"):
            part += 1
        elif line.startswith("    { // "):
            name = line[len("    { // "):]
        elif line == "    },":
            name = None
        elif name is not None:
            rows[name][part].append(line)
    return rows


RECORD_HEAD = """\
# The inputs of recover/ByteModelTable.inc, written by tools/make-byte-model.py
# --record; tools/make-byte-model.py --check checks the table against them.
# "table SHA256": the table's checksum. "frozen CLASS WHY": a class whose
# rows no recorded inputs give, kept as they are. "package NAME VERSION":
# a Debian 12 package whose files the fit may read, then "  SHA256 COUNT
# PATH" for each of its files the fit read: the SHA-256 of the COUNT bytes
# read (the first 64 KiB of most files, all of a catalogue or a compressed
# manual page; a catalogue is read both ways). Generated inputs: the
# numeric tables and spaced text from random.Random(23) (the words from
# base-files' licences, read below), the DOS screens from random.Random(437).
"""


def write_record(path, table, frozen, packages, versions, reads):
    by_package = collections.defaultdict(set)
    for file, package, digest in reads:
        by_package[package].add((file, digest))
    lines = [RECORD_HEAD.rstrip("\n"), f"table {hashlib.sha256(table.encode()).hexdigest()}"]
    lines += [f"frozen {name} {why}" for name, why in frozen.items()]
    for package in packages:
        lines.append(f"package {package} {versions[package]}")
        lines += [f"  {digest} {file}" for file, digest in sorted(by_package[package])]
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def read_record(path):
    """The table's checksum, the frozen classes, package -> version, and
    the files read, each with "SHA256 COUNT"."""
    table, frozen, packages, reads = "", {}, {}, set()
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("table "):
            table = line.split(" ", 1)[1]
        elif line.startswith("frozen "):
            _, name, why = line.split(" ", 2)
            frozen[name] = why
        elif line.startswith("package "):
            _, name, version = line.split(" ", 2)
            packages[name] = version
        elif line.startswith("  "):
            digest, count, file = line.strip().split(" ", 2)
            reads.add((file, f"{digest} {count}"))
    return table, frozen, packages, reads


def skip(why):
    print(f"make-byte-model.py: {why}", file=sys.stderr)
    sys.exit(SKIP)


def main():
    global INPUTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=str(ROOT / "recover" / "ByteModelTable.inc"))
    parser.add_argument("--record", action="store_true",
                        help="fit on this system's files and record them as the inputs")
    parser.add_argument("--fresh", action="store_true",
                        help="with --record: only the packages of a fresh Debian 12 and the "
                             "project's")
    parser.add_argument("--without", default="",
                        help="with --record: comma-separated packages left out")
    parser.add_argument("--keep", action="store_true",
                        help="with --record: keep the table, recording as frozen the classes "
                             "these inputs do not give")
    parser.add_argument("--check", action="store_true",
                        help="check --out against the record, writing nothing")
    args = parser.parse_args()
    if args.record == args.check:
        parser.error("either --record or --check")
    versions = installed()
    out = pathlib.Path(args.out)
    if args.record:
        left_out = set(filter(None, args.without.split(",")))
        packages = wanted_packages(versions) if args.fresh else sorted(versions)
        packages = [p for p in packages if p not in left_out]
        INPUTS = Inputs(owners(packages))
        rows = fit()
        frozen = {}
        if args.keep:
            kept = table_rows(out.read_text())
            frozen = {name: "rows kept from a fit whose inputs were not recorded; these give "
                            "others" for name in CLASSES if kept[name] != rows[name]}
            table = out.read_text()
        else:
            table = render(rows)
            out.write_text(table)
        write_record(RECORD, table, frozen, packages, versions, INPUTS.read)
        print(f"wrote {RECORD}: {len(packages)} packages, {len(INPUTS.read)} files read; "
              f"frozen: {', '.join(frozen) or 'none'}", file=sys.stderr)
        return
    digest, frozen, packages, reads = read_record(RECORD)
    table = out.read_text()
    if hashlib.sha256(table.encode()).hexdigest() != digest:
        print(f"make-byte-model.py: {out} is not the table tools/byte-model-inputs.txt records "
              "(a table is changed by tools/make-byte-model.py --record, with its record)",
              file=sys.stderr)
        sys.exit(1)
    absent = [f"{p} {v}" for p, v in packages.items() if versions.get(p) != v]
    if absent:
        skip(f"the table is the recorded one, but its inputs are not all here to regenerate it: "
             f"{len(absent)} of the {len(packages)} recorded packages are absent or at another "
             f"version ({', '.join(absent[:5])}{', ...' if len(absent) > 5 else ''})")
    INPUTS = Inputs(owners(packages))
    rows = fit()
    read = {(file, d) for file, _, d in INPUTS.read}
    recorded = {file for file, _ in reads}
    changed = sorted({file for file, _ in read - reads if file in recorded})
    if changed:
        skip(f"the table is the recorded one, but {len(changed)} of its input files differ from "
             f"their packages' ({', '.join(changed[:3])}; dpkg --verify names what changed)")
    if read != reads:
        print("make-byte-model.py: the recorded packages gave other files to read than the "
              "record lists", file=sys.stderr)
        sys.exit(1)
    kept = table_rows(table)
    differ = [name for name in CLASSES if name not in frozen and kept[name] != rows[name]]
    if differ:
        print(f"make-byte-model.py: the recorded inputs give other rows for {', '.join(differ)}",
              file=sys.stderr)
        sys.exit(1)
    print(f"{out}: {len(CLASSES) - len(frozen)} of {len(CLASSES)} classes regenerate from their "
          f"{len(reads)} recorded inputs" +
          (f"; frozen: {', '.join(frozen)}" if frozen else ""), file=sys.stderr)


if __name__ == "__main__":
    main()
