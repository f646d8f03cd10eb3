"""Files of kinds that no rule of recover and no fit of its byte model has
looked at, written from their formats' rules at run time (PDF, netpbm, XPM,
cpio, pickles, DER, quoted CSV, assembler, subtitles, vCard and iCalendar,
JSON lines, text in scripts the fit never saw), and files built from
principles to mislead a model of kinds. Nothing is downloaded or kept. Each
maker takes a random.Random and returns the bytes of one file (or, as in
recover_eval.py, the bytes and a test of the settings it allows).

bench/recover_eval.py enciphers them; the kinds that this machine holds as
files (Pascal, Ada, PostScript, Type 1 fonts, jars, .deb, terminfo, ...) are
read there, with its files_of().
"""
import base64
import csv
import glob
import io
import os
import pickle
import struct
import subprocess
import tempfile
import time
import zlib

import era_files as era

# Sentences in scripts the byte model was not fitted on.
HINDI = ("सभी मनुष्यों को गौरव और अधिकारों के मामले में जन्मजात स्वतन्त्रता और समानता प्राप्त है। "
         "उन्हें बुद्धि और अन्तरात्मा की देन प्राप्त है और परस्पर उन्हें भाईचारे के भाव से बर्ताव "
         "करना चाहिए। कृपया अगली डिस्क डालें और कोई भी कुंजी दबाएँ। फ़ाइल नहीं मिली। ")
THAI = ("มนุษย์ทั้งหลายเกิดมามีอิสระ และเสมอภาคกันในเกียรติศักดิ์และสิทธิ ต่างมีเหตุผลและมโนธรรม "
        "และควรปฏิบัติต่อกัน ด้วยเจตนารมณ์แห่งภราดรภาพ กรุณาใส่แผ่นดิสก์ถัดไป แล้วกดปุ่มใดก็ได้ "
        "ไม่พบแฟ้มข้อมูล ")
ENGLISH = ("The quick brown fox jumps over the lazy dog while the committee postpones its "
           "decision until the next quarterly meeting in the north wing of the building. ")
LANGUAGES = {"hi": HINDI, "th": THAI, "ar": era.TEXTS["ar"], "he": era.TEXTS["he"],
             "ru": era.TEXTS["ru"], "el": era.TEXTS["el"], "en": ENGLISH, "ja": era.TEXTS["ja"]}


def phrase(rng, language, words):
    parts = LANGUAGES[language].split()
    start = rng.randrange(len(parts))
    return " ".join((parts + parts)[start:start + words])


def script_text(language):
    """Generated lines of text in one language, as UTF-8 with LF."""
    def make(rng):
        lines = []
        size = rng.randrange(300, 12000)
        while sum(len(line) for line in lines) < size:
            lines.append(phrase(rng, language, rng.randrange(3, 14)) if rng.random() > 0.08 else "")
        return ("\n".join(lines) + "\n").encode()
    return make


def code_page_text(page, languages, newline="\n"):
    """Text in code pages of other systems than the era's: EBCDIC, where the
    letters lie in 0x81-0xE9 and the space is 0x40; ISO 8859-5, whose
    Cyrillic alphabet sits 0x10 below the same alphabet in cp1251; Mac
    Roman; UTF-7."""
    def make(rng):
        return era.sentences(rng, rng.choice(languages), rng.randrange(300, 12000), newline).encode(
            page, errors="replace")
    return make


def wordstar_document(rng):
    """A WordStar document: the last letter of each word in a filled
    paragraph with its high bit set, soft line ends 0x8D 0x0A, hard ones
    CR LF, dot commands, and ^Z to the end of CP/M's 128-byte record."""
    out = bytearray()
    for command in rng.sample([".pl 66", ".mt 3", ".mb 8", ".he ", ".fo Page #", ".pa"], rng.randrange(0, 4)):
        out += command.encode() + b"\r\n"
    for _ in range(rng.randrange(2, 40)):
        paragraph = era.sentences(rng, "en", rng.randrange(100, 800), "\n").split("\n")
        for i, line in enumerate(paragraph):
            words = [w.encode("ascii", "replace") for w in line.split(" ") if w]
            words = [w[:-1] + bytes([w[-1] | 0x80]) for w in words]
            out += b" ".join(words) + (b"\x8d\n" if i + 1 < len(paragraph) else b"\r\n")
        out += b"\r\n"
    return bytes(out + b"\x1a" * (128 - len(out) % 128))


def cpm_text(rng):
    """Text as CP/M kept it: CR LF lines, then ^Z to the end of the last
    128-byte record."""
    out = era.sentences(rng, rng.choice(["en", "de"]), rng.randrange(100, 8000)).encode("ascii", "replace")
    return out + b"\x1a" * (128 - len(out) % 128)


def double_encoded_utf8(rng):
    """UTF-8 read as Latin-1 and saved as UTF-8 again: each letter outside
    ASCII becomes two or three, "Ã¼" for "ü"."""
    text = era.sentences(rng, rng.choice(["de", "fr", "pl", "ru"]), rng.randrange(200, 8000), "\n")
    return text.encode("utf-8").decode("latin-1").encode("utf-8")


# --- documents and images ------------------------------------------------------

def pdf_document(rng):
    """A PDF written by hand: catalog, pages, a standard font, content streams
    (some deflated), an info dictionary and a cross-reference table whose
    offsets are the objects' own."""
    pages = rng.randrange(1, 6)
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>"
                  % rng.choice([b"Helvetica", b"Times-Roman", b"Courier"])}
    kids = []
    for p in range(pages):
        page, content = 4 + 2 * p, 5 + 2 * p
        kids.append(b"%d 0 R" % page)
        lines = [b"BT", b"/F1 %d Tf" % rng.randrange(9, 14), b"72 %d Td" % rng.randrange(600, 760),
                 b"%d TL" % rng.randrange(11, 16)]
        for _ in range(rng.randrange(10, 50)):
            text = phrase(rng, "en", rng.randrange(4, 12)).replace("(", "").replace(")", "")
            lines.append(b"(" + text.encode() + b") '")
        lines.append(b"ET")
        if rng.random() < 0.5:
            lines += [b"0.5 w", b"72 %d m 540 %d l S" % ((y := rng.randrange(60, 120)), y)]
        stream = b"\n".join(lines) + b"\n"
        if rng.random() < 0.5:
            stream = zlib.compress(stream)
            objects[content] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream" % (
                len(stream), stream)
        else:
            objects[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream)
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                         b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % content)
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), pages)
    info = max(objects) + 1
    stamp = time.strftime("%Y%m%d%H%M%S", time.gmtime(rng.randrange(10**9, 1_700_000_000)))
    objects[info] = b"<< /Producer (hand) /CreationDate (D:%sZ) >>" % stamp.encode()
    out = bytearray(b"%PDF-1." + str(rng.randrange(2, 8)).encode() + b"\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (info + 1)
    for number in range(1, info + 1):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        info + 1, info, xref)
    return bytes(out)


def picture(rng, width, height, channels):
    """Pixels of a drawing: a gradient, a few rectangles and a little noise."""
    rects = [(rng.randrange(width), rng.randrange(height), rng.randrange(4, width),
              rng.randrange(4, height), [rng.randrange(256) for _ in range(channels)])
             for _ in range(rng.randrange(1, 6))]
    noise = rng.choice([0, 0, 4, 16])
    out = bytearray()
    for y in range(height):
        for x in range(width):
            pixel = [(x * 255 // width + c * 60) % 256 if c != 1 else y * 255 // height
                     for c in range(channels)]
            for rx, ry, rw, rh, colour in rects:
                if rx <= x < rx + rw and ry <= y < ry + rh:
                    pixel = colour
            if noise:
                pixel = [min(255, max(0, v + rng.randrange(-noise, noise + 1))) for v in pixel]
            out += bytes(pixel)
    return bytes(out)


def netpbm(magic):
    def make(rng):
        width, height = rng.randrange(8, 120), rng.randrange(8, 120)
        comment = b"# made by hand\n" if rng.random() < 0.5 else b""
        if magic == b"P4":
            pixels = picture(rng, width, height, 1)
            rows = []
            for y in range(height):
                bits = [pixels[y * width + x] > 127 for x in range(width)] + [False] * 7
                rows.append(bytes(sum(bits[i + j] << (7 - j) for j in range(8))
                                  for i in range(0, width, 8)))
            return b"P4\n" + comment + b"%d %d\n" % (width, height) + b"".join(rows)
        pixels = picture(rng, width, height, 3 if magic == b"P6" else 1)
        return magic + b"\n" + comment + b"%d %d\n255\n" % (width, height) + pixels
    return make


def xpm_image(rng):
    width, height = rng.randrange(8, 64), rng.randrange(8, 64)
    symbols = " .+@#$%&*=-;>,')!~{]^/(_:<[}|1234567890abcdefghijklmnopqrstuvwxyz"
    colours = rng.randrange(2, 24)
    pixels = picture(rng, width, height, 1)
    lines = ["/* XPM */", f"static char * icon{rng.randrange(999)}_xpm[] = {{",
             f'"{width} {height} {colours} 1",']
    for i in range(colours):
        colour = "None" if i == 0 and rng.random() < 0.5 else f"#{rng.randrange(1 << 24):06X}"
        lines.append(f'"{symbols[i]}\tc {colour}",')
    for y in range(height):
        row = "".join(symbols[pixels[y * width + x] * colours // 256] for x in range(width))
        lines.append(f'"{row}"' + ("," if y + 1 < height else "};"))
    return ("\n".join(lines) + "\n").encode()


# --- archives and serialised data ----------------------------------------------

def member_files(rng, count):
    pool = sorted(glob.glob("/usr/share/vim/vim*/syntax/*.vim") + glob.glob("/usr/share/vim/vim*/doc/*.txt"))
    out = []
    for path in rng.sample(pool, min(count, len(pool))):
        with open(path, "rb") as f:
            out.append((os.path.basename(path), f.read(rng.randrange(200, 12000))))
    return out


def cpio_archive(rng):
    """The "new ASCII" cpio format: a 110-byte header of hex fields, the name
    and the data, each padded to four bytes; the archive ends with TRAILER!!!."""
    out = bytearray()
    members = member_files(rng, rng.randrange(1, 6)) + [("TRAILER!!!", b"")]
    for ino, (name, data) in enumerate(members, 1):
        last = name == "TRAILER!!!"
        fields = [0 if last else ino, 0 if last else 0o100644, 0, 0, 1, 0 if last else rng.randrange(10**9),
                  len(data), 0, 0, 0, 0, len(name) + 1, 0]
        out += b"070701" + b"".join(b"%08X" % f for f in fields) + name.encode() + b"\0"
        out += b"\0" * (-len(out) % 4) + data
        out += b"\0" * (-len(out) % 4)
    return bytes(out + b"\0" * (-len(out) % 512))


def pickle_data(rng):
    def value(depth):
        kind = rng.randrange(8 if depth < 3 else 5)
        if kind == 0:
            return rng.randrange(-10**6, 10**9)
        if kind == 1:
            return rng.uniform(-1e6, 1e6)
        if kind == 2:
            return phrase(rng, rng.choice(list(LANGUAGES)), rng.randrange(1, 6))
        if kind == 3:
            return rng.randbytes(rng.randrange(0, 40))
        if kind == 4:
            return rng.choice([None, True, False])
        if kind == 5:
            return [value(depth + 1) for _ in range(rng.randrange(0, 12))]
        if kind == 6:
            return tuple(value(depth + 1) for _ in range(rng.randrange(0, 5)))
        return {phrase(rng, "en", 1).lower(): value(depth + 1) for _ in range(rng.randrange(1, 10))}
    records = [value(0) for _ in range(rng.randrange(5, 200))]
    return pickle.dumps(records, protocol=rng.randrange(0, pickle.HIGHEST_PROTOCOL + 1))


def der_certificate(rng):
    """A certificate of the machine's CA bundle in DER: the PEM's body decoded."""
    paths = sorted(glob.glob("/usr/share/ca-certificates/**/*.crt", recursive=True))
    with open(rng.choice(paths), "rb") as f:
        pem = f.read().decode("ascii", "replace")
    body = pem.split("-----BEGIN CERTIFICATE-----")[1].split("-----END CERTIFICATE-----")[0]
    return base64.b64decode("".join(body.split()))


# --- text with structure -------------------------------------------------------

def quoted_csv(rng):
    buffer = io.StringIO()
    writer = csv.writer(buffer, quoting=rng.choice([csv.QUOTE_MINIMAL, csv.QUOTE_ALL, csv.QUOTE_NONNUMERIC]),
                        lineterminator=rng.choice(["\r\n", "\n"]), delimiter=rng.choice([",", ";"]))
    writer.writerow(["id", "name", "address", "note", "amount", "date"])
    for i in range(rng.randrange(10, 400)):
        language = rng.choice(["en", "en", "ru", "el", "hi"])
        note = phrase(rng, language, rng.randrange(1, 12))
        if rng.random() < 0.2:
            note = f'he said "{note}", then left'
        if rng.random() < 0.05:
            note += "\nsecond line"
        writer.writerow([i, phrase(rng, "en", 2), f"{rng.randrange(1, 999)} {phrase(rng, 'en', 2)}, Springfield",
                         note, round(rng.uniform(-5000, 5000), 2),
                         time.strftime("%Y-%m-%d", time.gmtime(rng.randrange(10**9, 1_700_000_000)))])
    return buffer.getvalue().encode()


def assembler_source(rng):
    """Assembler as gcc writes it, from generated C functions."""
    lines = ["#include <string.h>"]
    for f in range(rng.randrange(1, 8)):
        body = [f"long acc = {rng.randrange(100)};"]
        for _ in range(rng.randrange(1, 6)):
            op = rng.choice(["+", "-", "*", "^", "|"])
            body.append(f"for (long i = 0; i < n; i++) acc = acc {op} (p[i] >> {rng.randrange(8)}) + {rng.randrange(999)};")
        if rng.random() < 0.5:
            body.append(f'if (acc > {rng.randrange(10**6)}) return (long)strlen("{phrase(rng, "en", 3)}");')
        lines.append(f"long func{f}_{rng.randrange(999)}(const long *p, long n) {{ {' '.join(body)} return acc; }}")
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "x.c")
        with open(source, "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run(["gcc", "-S", rng.choice(["-O0", "-O1", "-O2", "-Os"]), "-o", source + ".s", source],
                       check=True, capture_output=True)
        with open(source + ".s", "rb") as f:
            return f.read()


def srt_subtitles(rng):
    newline = rng.choice(["\r\n", "\n"])
    cues, t = [], rng.randrange(0, 60000)
    languages = ["en", rng.choice(["ru", "el", "hi", "ar", "he", "th", "ja"])]
    for i in range(1, rng.randrange(10, 300)):
        start, t = t, t + rng.randrange(800, 6000)
        stamp = [f"{s // 3600000:02}:{s // 60000 % 60:02}:{s // 1000 % 60:02},{s % 1000:03}" for s in (start, t)]
        text = [phrase(rng, language, rng.randrange(2, 9)) for language in languages[:rng.randrange(1, 3)]]
        cues.append(newline.join([str(i), f"{stamp[0]} --> {stamp[1]}"] + text))
        t += rng.randrange(0, 3000)
    return (("\ufeff" if rng.random() < 0.3 else "") + (newline * 2).join(cues) + newline).encode()


def fold(line):
    """Content lines are folded at 75 octets, the rest after CRLF and a space."""
    data, out = line.encode(), []
    while len(data) > 75:
        cut = 75
        while cut and (data[cut] & 0xC0) == 0x80:
            cut -= 1  # never inside a UTF-8 sequence
        out.append(data[:cut])
        data = b" " + data[cut:]
    return b"\r\n".join(out + [data]) + b"\r\n"


def vcard_ical(rng):
    lines = []
    if rng.random() < 0.5:
        for i in range(rng.randrange(1, 30)):
            given, family = phrase(rng, "en", 1), phrase(rng, rng.choice(["en", "ru", "el"]), 1)
            lines += ["BEGIN:VCARD", "VERSION:" + rng.choice(["3.0", "4.0"]), f"N:{family};{given};;;",
                      f"FN:{given} {family}", f"TEL;TYPE=cell:+{rng.randrange(10**10, 10**12)}",
                      f"EMAIL:{given.lower().strip('.,')}@example.org",
                      f"NOTE:{phrase(rng, 'en', rng.randrange(3, 30))}".replace(",", "\\,"), "END:VCARD"]
    else:
        lines += ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//hand//calendar//EN"]
        for i in range(rng.randrange(1, 40)):
            t = rng.randrange(10**9, 1_700_000_000)
            stamp = [time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(s)) for s in (t, t + rng.randrange(900, 9000))]
            lines += ["BEGIN:VEVENT", f"UID:{rng.randrange(1 << 48):x}@example.org", f"DTSTAMP:{stamp[0]}",
                      f"DTSTART:{stamp[0]}", f"DTEND:{stamp[1]}",
                      f"SUMMARY:{phrase(rng, rng.choice(['en', 'ru', 'hi']), rng.randrange(2, 8))}",
                      f"DESCRIPTION:{phrase(rng, 'en', rng.randrange(5, 40))}".replace(",", "\\,"),
                      "END:VEVENT"]
        lines.append("END:VCALENDAR")
    return b"".join(fold(line) for line in lines)


def json_lines(rng):
    import json
    out = []
    for i in range(rng.randrange(5, 400)):
        out.append(json.dumps({"id": i, "ts": rng.randrange(10**9, 1_700_000_000),
                               "text": phrase(rng, rng.choice(list(LANGUAGES)), rng.randrange(1, 12)),
                               "score": round(rng.random(), 4), "ok": rng.random() < 0.5}, ensure_ascii=True))
    return ("\n".join(out) + "\n").encode()


def desktop_entry(rng):
    name = phrase(rng, "en", rng.randrange(1, 3)).strip(".,")
    lines = ["[Desktop Entry]", "Type=Application", f"Name={name}"]
    for language in rng.sample(["ru", "el", "hi", "ar", "he", "ja"], rng.randrange(0, 5)):
        lines.append(f"Name[{language}]={phrase(rng, language, 2)}")
    lines += [f"Comment={phrase(rng, 'en', rng.randrange(3, 10))}",
              f"Exec={name.split()[0].lower()} %U", f"Icon={name.split()[0].lower()}",
              "Terminal=false", f"Categories={rng.choice(['Utility;', 'Graphics;', 'Network;WebBrowser;'])}"]
    return ("\n".join(lines) + "\n").encode()


# --- built from principles to mislead a model of kinds ---------------------------

def base64_wrapped(rng):
    """Base64 of compressed data in MIME's 76-column lines: every byte but
    the line ends is an independent symbol, only the line width tells the
    swapped reading apart."""
    data = zlib.compress(rng.randbytes(rng.randrange(100, 3000)) * rng.randrange(1, 3))
    text = base64.b64encode(data).decode()
    return ("\n".join(text[i:i + 76] for i in range(0, len(text), 76)) + "\n").encode()


def base64_in_json(rng):
    """JSON whose bulk is base64 strings on one line each, as data URIs
    are: a thin structure around independent symbols."""
    import json
    items = [{"name": phrase(rng, "en", 2), "mime": rng.choice(["image/png", "font/woff2", "application/zip"]),
              "data": base64.b64encode(zlib.compress(rng.randbytes(rng.randrange(200, 6000)))).decode()}
             for _ in range(rng.randrange(1, 5))]
    return json.dumps({"version": rng.randrange(1, 9), "assets": items}, indent=rng.choice([None, 2])).encode()


def cp437_box_art(rng):
    """Pictures of box and block characters in code page 437, no words: the
    bytes are those of DOS text, the alphabet is not."""
    glyphs = "░▒▓█▄▀▌▐■" + era.BOX_SINGLE + era.BOX_DOUBLE
    lines = []
    for _ in range(rng.randrange(5, 60)):
        width = rng.randrange(10, 79)
        line = []
        while len(line) < width:
            line += [rng.choice(glyphs + "  ")] * rng.randrange(1, 12)
        lines.append("".join(line[:width]).rstrip())
    return "\r\n".join(lines).encode("cp437") + b"\r\n"


def two_halves(sources):
    """The first part of one kind, the rest of another: a text followed by
    a binary or the other way round."""
    def make(rng):
        text = script_text(rng.choice(["en", "ru", "hi"]))(rng)[:rng.randrange(300, 6000)]
        binary = rng.choice(sources)(rng)[:rng.randrange(300, 6000)]
        return text + binary if rng.random() < 0.5 else binary + text
    return make


def bom_then_8bit(rng):
    """A UTF-16 byte order mark followed by text in one byte a character."""
    bom = rng.choice([b"\xff\xfe", b"\xfe\xff"])
    page = rng.choice(["ascii", "latin-1", "cp1251"])
    language = {"ascii": "en", "latin-1": "de", "cp1251": "ru"}[page]
    return bom + era.sentences(rng, language, rng.randrange(200, 6000)).encode(page, "replace")


def png_then_text(rng):
    """PNG's signature (with CR LF, SUB and LF in it) followed by plain text."""
    return b"\x89PNG\r\n\x1a\n" + era.sentences(rng, "en", rng.randrange(200, 6000), "\n").encode()


def ff_runs(rng):
    """A flash image: erased blocks of 0xFF between blocks of text and
    binary records, 0xFF being about half to most of it (below the share at
    which a file counts as near-constant)."""
    out = bytearray()
    size = rng.randrange(4096, 32768)
    share = rng.uniform(0.5, 0.85)
    while len(out) < size:
        if rng.random() < share:
            out += b"\xff" * (256 * rng.randrange(1, 8))
        elif rng.random() < 0.5:
            block = era.sentences(rng, "en", rng.randrange(100, 600), "\n").encode()
            out += block + b"\xff" * (-len(block) % 256)
        else:
            block = b"".join(struct.pack("<IHH", rng.randrange(1 << 32), rng.randrange(1 << 16), i)
                             for i in range(rng.randrange(8, 64)))
            out += block + b"\xff" * (-len(block) % 256)
    out = bytes(out[:size])
    if out.count(0xFF) >= 0.88 * len(out):  # keep clear of the near-constant share
        out = out[:len(out) // 2] + era.sentences(rng, "en", len(out) // 2, "\n").encode()
    return out


def odd_length(sources):
    """A file cut at an odd length: Level 1 leaves its last byte unpaired."""
    def make(rng):
        data = rng.choice(sources)(rng)
        cut = rng.randrange(101, max(103, min(len(data), 20000)))
        return data[:cut | 1]
    return make


def reversed_text(rng):
    """Lines of text written backwards: neither this reading nor the one with
    Level 1 swapped has the pairs of letters ordinary text has."""
    text = era.sentences(rng, rng.choice(["en", "de", "fr"]), rng.randrange(200, 6000), "\n")
    return "\n".join(line[::-1] for line in text.split("\n")).encode()


def utf8_bom_binary(rng):
    """UTF-8's byte order mark, then a program's bytes."""
    paths = sorted(p for p in glob.glob("/usr/lib/x86_64-linux-gnu/*.o") + glob.glob("/usr/lib/gcc/**/*.o", recursive=True)
                   if os.path.getsize(p) > 1024)
    with open(rng.choice(paths), "rb") as f:
        data = f.read(rng.randrange(1024, 16384))
    return b"\xef\xbb\xbf" + data
