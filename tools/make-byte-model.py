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

usage: make-byte-model.py [--out PATH] [--classes NAME,...]
Deterministic for one system's files: the files are taken in sorted order.
--classes refits only those classes and keeps the other rows of the table
at --out as they are (another system's files give slightly other rows).
"""
import argparse
import glob
import gzip
import math
import os
import pathlib
import random
import struct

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


def files(pattern, test=None, minimum=256):
    for path in sorted(glob.glob(pattern, recursive=True)):
        if not os.path.isfile(path) or os.path.islink(path) or os.path.getsize(path) < minimum:
            continue
        try:
            with open(path, "rb") as f:
                data = f.read(FILE_BYTES)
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
    for i, path in enumerate(sorted(glob.glob("/usr/share/man/man[1-8]/*.gz"))):
        if i % 11:
            continue
        try:
            with gzip.open(path) as f:
                yield f.read(FILE_BYTES)
        except (OSError, EOFError):
            continue


def catalogue_strings(path):
    """The translated strings of a gettext catalogue."""
    with open(path, "rb") as f:
        data = f.read()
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
    for path in sorted(glob.glob("/usr/share/locale/*/LC_MESSAGES/*.mo")):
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
    for path in sorted(glob.glob("/usr/share/locale/*/LC_MESSAGES/*.mo")):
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
    for i, path in enumerate(sorted(glob.glob(f"/usr/share/locale/{locale}/LC_MESSAGES/*.mo"))):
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


def read_table(path):
    """The rows of each class in a table this tool wrote: its gains' lines
    and its pairs' lines, by class, for the classes not refitted."""
    rows = {name: [[], []] for name in CLASSES}
    part, name = -1, None
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("inline constexpr"):
            part += 1
        elif line.startswith("    { // "):
            name = line[len("    { // "):]
        elif line == "    },":
            name = None
        elif name is not None:
            rows[name][part].append(line)
    return {k: v for k, v in rows.items() if v[0] and v[1]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent /
                                             "recover" / "ByteModelTable.inc"))
    parser.add_argument("--classes", help="comma-separated classes to refit (default: all)")
    args = parser.parse_args()
    refit = args.classes.split(",") if args.classes else CLASSES
    unknown = set(refit) - set(CLASSES)
    if unknown:
        parser.error(f"unknown classes: {', '.join(sorted(unknown))}")
    kept = {name: rows for name, rows in read_table(args.out).items()
            if name not in refit} if refit != CLASSES else {}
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
    pairs = {name: [0] * 65536 for name in CLASSES}
    pooled = {name: [0] * 256 for name in CLASSES}
    for name in refit:
        chunks = take(sources[name], CLASS_BYTES)
        counts = [0] * 256
        class_pairs = [0] * 65536
        for data in chunks:
            for b in data:
                counts[b] += 1
            for a, b in zip(data, data[1:]):
                class_pairs[a << 8 | b] += 1
        total = sum(counts)
        print(f"{name}: {total} bytes from {len(chunks)} files")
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
    for name in refit:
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

    out = ["// Generated by tools/make-byte-model.py from files of a Debian system; do not",
           "// edit by hand. Per class: 256 x (8 + log2 p) in 1/256 bit, and 65536 x",
           "// log2 (p(b|a) / p(b)) in 1/16 bit, indexed a * 256 + b.",
           f"// Classes: {', '.join(CLASSES)}.",
           "inline constexpr std::int16_t FittedGains[][256] = {"]
    for name in CLASSES:
        out.append(f"    {{ // {name}")
        if name in kept:
            out += kept[name][0]
        else:
            values = [round(256 * (8 + math.log2(p))) for p in unigrams[name]]
            for row in range(0, 256, 16):
                out.append("        " + ", ".join(str(v) for v in values[row:row + 16]) + ",")
        out.append("    },")
    out.append("};")
    out.append("inline constexpr std::int8_t FittedPairBits[][65536] = {")
    for name in CLASSES:
        out.append(f"    {{ // {name}")
        if name in kept:
            out += kept[name][1]
        else:
            for row in range(0, 65536, 32):
                out.append("        " + ",".join(str(v) for v in pmi[name][row:row + 32]) + ",")
        out.append("    },")
    out.append("};")
    pathlib.Path(args.out).parent.mkdir(parents=True, exist_ok=True)
    pathlib.Path(args.out).write_text("\n".join(out) + "\n")
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
