#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora, a folder a target, each seed laid
out as its target reads its input: files of the kinds recover checks, small
ones and some past the 16 KiB head and 4 KiB tail recover reads, each
enciphered at one setting that the ranking's seeds name, so the fuzzer starts
from readings that reach the structure checks; pools of notes enciphered
alike; rankings to report; and the files plain for the kinds' checks alone.
Made at build time; nothing binary is kept in the sources."""
import io
import os
import struct
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from cipher import encipher  # noqa: E402  (the one oracle of the format)




def bmp(bits, palette=0, width=8, height=4):
    row = (width * bits + 31) // 32 * 4
    pixels = bytes((x * 37 + y) % 256 for y in range(height) for x in range(row))
    offset = 14 + 40 + 4 * palette
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       palette, 0)
    colours = bytes(b for i in range(palette) for b in (i, i, i, 0))
    return header + info + colours + pixels


def wav():
    samples = bytes(128 + (i * 7) % 64 for i in range(400))
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def zip_archive():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "A small archive for the fuzzer.\r\n" * 8)
        z.writestr("data/table.csv", "1,2,3\r\n4,5,6\r\n")
    return out.getvalue()


def pe_stub():
    dos = bytearray(128)
    dos[0:2] = b"MZ"
    struct.pack_into("<HHHH", dos, 2, 0, 2, 0, 4)
    struct.pack_into("<I", dos, 0x3C, 0x80)
    dos[0x40:0x40 + 39] = b"This program cannot be run in DOS mode."
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x14C, 1, 0x30000000, 0, 0, 224, 0x0102)
    optional = struct.pack("<H", 0x10B) + bytes(222)
    section = struct.pack("<8sIIIIIIHHI", b".text", 16, 0x1000, 512, 512, 0, 0, 0, 0,
                          0x60000020)
    image = bytes(dos) + coff + optional + section
    return image + bytes(512 - len(image) % 512) + b"\xC3" * 16 + bytes(496)


def dos_program():
    code = b"\xB4\x09\xBA\x0B\x01\xCD\x21\xB4\x4C\xCD\x21Hello$"
    return b"\xE9\x00\x00" + code


def dbase():
    fields = [(b"NAME", b"C", 12), (b"AGE", b"N", 3)]
    record = 1 + sum(f[2] for f in fields)
    header_size = 32 + 32 * len(fields) + 1
    rows = [(b"ALICE", b"34"), (b"BOB", b"7")]
    out = struct.pack("<BBBBIHH20x", 3, 96, 1, 1, len(rows), header_size, record)
    for name, kind, length in fields:
        out += name.ljust(11, b"\0") + kind + bytes(4) + bytes([length, 0]) + bytes(14)
    out += b"\r"
    for name, age in rows:
        out += b" " + name.ljust(12) + age.rjust(3)
    return out + b"\x1A"


def dos_text():
    text = "\u2554" + "\u2550" * 20 + "\u2557\r\n\u2551 Men\u00fc: Datei \u00e4ndern \u2551\r\n" + \
        "\u255a" + "\u2550" * 20 + "\u255d\r\n"
    return (text * 6).encode("cp437")


def gif():
    return b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x80, 0, 0) + bytes(6) + \
        b"\x2C" + struct.pack("<HHHHB", 0, 0, 2, 2, 0) + b"\x02\x02\x44\x01\x00\x3B"


def png():
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(range(y, y + 8)) for y in range(4))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 4, 8, 0, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def compound():
    header = bytearray(512)
    header[0:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHH", header, 24, 0x3E, 3, 0xFFFE, 9)
    struct.pack_into("<H", header, 32, 6)
    struct.pack_into("<IIIIIIII", header, 44, 1, 1, 0, 0x1000, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    struct.pack_into("<I", header, 76, 0)
    for i in range(1, 109):
        struct.pack_into("<I", header, 76 + 4 * i, 0xFFFFFFFF)
    fat = struct.pack("<II", 0xFFFFFFFD, 0xFFFFFFFE) + b"\xFF" * 504
    root = bytearray(128)
    name = "Root Entry\0".encode("utf-16-le")
    root[0:len(name)] = name
    struct.pack_into("<HBB", root, 64, len(name), 5, 1)
    struct.pack_into("<III", root, 68, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
    struct.pack_into("<II", root, 116, 0xFFFFFFFE, 0)
    return bytes(header) + fat + bytes(root) + bytes(384)


def midi():
    track = b"\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + \
        struct.pack(">I", len(track)) + track


def ico():
    image = bmp(32, width=2, height=4)[14:]
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 2, 2, 0, 0, 1, 32,
                                                      len(image), 22) + image


def tar():
    header = bytearray(512)
    header[0:9] = b"notes.txt"
    header[100:108] = b"0000644\0"
    header[124:136] = b"00000000020\0"
    header[156] = ord("0")
    header[257:263] = b"ustar\0"
    header[148:156] = b" " * 8
    header[148:156] = b"%06o\0 " % sum(header)
    return bytes(header) + b"sixteen bytes..\n".ljust(512, b"\0") + bytes(1024)


def avi():
    avih = b"avih" + struct.pack("<I", 56) + struct.pack("<14I", 40000, 0, 0, 0x10, 1, 0, 1, 0,
                                                        8, 4, 0, 0, 0, 0)
    hdrl = b"LIST" + struct.pack("<I", 4 + len(avih)) + b"hdrl" + avih
    movi = b"LIST" + struct.pack("<I", 4) + b"movi"
    body = b"AVI " + hdrl + movi
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcx():
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, 7, 3, 72, 72) + bytes(48) + \
        struct.pack("<BBHH", 0, 1, 8, 1) + bytes(58)
    return header + bytes([0xC4, 0x11]) * 4 + b"\x0C" + bytes(768)


def tga():
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 4, 2, 24, 0) + \
        bytes(range(24)) + bytes(8) + b"TRUEVISION-XFILE.\0"


def cabinet():
    files = b"readme.txt\0"
    folder = struct.pack("<IHH", 36 + 8 + 16 + len(files), 1, 0)
    entry = struct.pack("<IIHHHH", 12, 0, 0, 0x5A21, 0x6000, 0x20) + files
    data = struct.pack("<IHH", 0, 12, 12) + b"Hello, cab.\n"
    total = 36 + len(folder) + len(entry) + len(data)
    return b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, 36 + len(folder), 0, 3, 1, 1, 1,
                                 0, 0x1234, 0) + folder + entry + data


def shortcut():
    guid = bytes.fromhex("0114020000000000c000000000000046")
    return struct.pack("<I", 0x4C) + guid + struct.pack("<II", 0x1, 0x20) + bytes(24) + \
        struct.pack("<IIIHH", 0, 0, 1, 0, 0) + bytes(8)


def metafile():
    header = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 100, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", header[:20]):
        checksum ^= word
    body = struct.pack("<HHHIHIH", 1, 9, 0x300, 12, 0, 3, 0) + struct.pack("<IH", 3, 0)
    return header + struct.pack("<H", checksum) + body


def worksheet():
    records = struct.pack("<HHH", 0, 2, 0x406) + struct.pack("<HH", 6, 8) + bytes(8)
    records += struct.pack("<HHBHHh", 13, 7, 0xFF, 0, 0, 42)
    return records + struct.pack("<HH", 1, 0)


ENGLISH = ("[Settings]\r\nName=Varnholt\r\nPath=C:\\WINDOWS\\SYSTEM\r\n"
           "It was the best of times, it was the worst of times.\r\n")

SEEDS = {
    "bmp24": (bmp(24), False, 17),
    "bmp8": (bmp(8, palette=16), True, 200),
    "wav": (wav(), False, 3),
    "zip": (zip_archive(), True, 81),
    "pe": (pe_stub(), False, 140),
    "dos-program": (dos_program(), True, 9),
    "dbase": (dbase(), False, 250),
    "dos-text": (dos_text(), True, 32),
    "utf16le": (("\ufeff" + ENGLISH * 3).encode("utf-16-le"), False, 12),
    "utf16be": ((ENGLISH * 3).encode("utf-16-be"), True, 77),
    "ini": (ENGLISH.encode() * 4, False, 0),
    "gif": (gif(), False, 100),
    "png": (png(), True, 1),
    "compound": (compound(), False, 66),
    "midi": (midi(), True, 123),
    "ico": (ico(), False, 5),
    "tar": (tar(), True, 254),
    "avi": (avi(), False, 210),
    "pcx": (pcx(), True, 60),
    "tga": (tga(), False, 31),
    "cabinet": (cabinet(), True, 99),
    "shortcut": (shortcut(), False, 180),
    "metafile": (metafile(), True, 14),
    "worksheet": (worksheet(), False, 222),
    "reg": ("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Varnholt]\r\n\"Shift\"=dword:00000051\r\n"
            .encode() * 3, True, 7),
    "ini": (b"; written by SETUP.EXE\r\n[boot]\r\nshell=Explorer.exe\r\n\r\n[Colors]\r\n"
            b"Window=255 255 255\r\n" * 2, False, 90),
    "koi8": ("Съешь же ещё этих мягких французских булок.\n".encode("koi8-r") * 5, False, 128),
    "shift-jis": ("いろはにほへと、ちりぬるを。\r\n".encode("shift_jis") * 6, True, 3),
    "mail": (b"Content-Type: text/plain; charset=iso-8859-1\r\n"
             b"Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=FC=DFe aus K=F6ln=\r\n" * 4,
             False, 49),
    "mime": (b"From: <hans@example.de>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n"
             b"\tboundary=\"XYZ\"\r\n\r\n--XYZ\r\nContent-Type: text/plain\r\n\r\nHello\r\n"
             b"--XYZ\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAAAQIDAAAA\r\n--XYZ--\r\n",
             True, 77),
    "rtf": (b"{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}}\\f0 Hello\\par}", False, 44),
}


def large_bmp():
    """A bitmap past the head and the tail: its pixels are in both."""
    return bmp(24, width=96, height=72)


def large_wav():
    samples = bytes(128 + round(90 * ((i * 13) % 200 - 100) / 100) for i in range(30000))
    fmt = struct.pack("<HHIIHH", 1, 1, 11025, 11025, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def large_zip():
    """An archive whose central directory lies in the tail, past the head."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr("letter.txt", (ENGLISH * 200)[:18000])
        z.writestr("notes/table.csv", "".join(f"{i},{i * i},{i * 7 % 13}\r\n" for i in range(400)))
    return out.getvalue()


def large_tar():
    member = tar()
    body = ("".join(f"line {i}: the quick brown fox\n" for i in range(900))).encode()
    return member[:512] + body.ljust((len(body) + 511) // 512 * 512, b"\0") + bytes(1024)


LARGE = {
    "large-bmp": (large_bmp(), True, 77),
    "large-wav": (large_wav(), False, 201),
    "large-zip": (large_zip(), False, 18),
    "large-tar": (large_tar(), True, 140),
    "large-text": ((ENGLISH * 320).encode(), True, 81),
    "large-utf16": ((ENGLISH * 150).encode("utf-16-le"), False, 33),
    "large-koi8": ("Съешь же ещё этих мягких французских булок.\n".encode("koi8-r") * 480,
                   False, 5),
}

NOTES = [b"Buy milk and bread.\n", b"Meeting moved to Thursday, 10:30.\n",
         b"Call the plumber about the kitchen sink\n", b"HELLOWORLD", b"ATTACKATDAWN",
         b"Password hint: the dog's name\n", b"Remember: taxes due April 15.\n",
         b"1,2,3\n4,5,6\n7,8,9\n"]


def text(value, most):
    value = value[:most]
    return bytes([len(value)]) + value


def ranking(settings, sure, kind=b"ASCII text"):
    """Bytes that fuzzed::FuzzedRanking reads as a ranking of these settings
    (best first), with witnesses that agree, or one that disagrees."""
    out = bytes([(len(settings) - 1) % 5 | 0x80]) + struct.pack(">H", 3000)
    for i, (level1, shift) in enumerate(settings[:5]):
        out += struct.pack(">H", (255 if level1 else 0) + shift) + text(kind, 24) + \
            text(b"byte statistics of text", 48) + bytes([40 if i == 0 else 3])
    out += bytes([150])  # the fit, over 128
    out += bytes([2])  # three witnesses
    for name in (b"margin", b"structure", b"kind"):
        out += bytes([3 if sure or name != b"kind" else 1]) + text(name, 16) + \
            text(b"agrees" if sure else b"the bytes are not clean", 32)
    return out


def ranking_seed(data, level1, shift, flags=0x03, step=0):
    return bytes([flags, step]) + struct.pack(">H", (255 if level1 else 0) + shift) + \
        struct.pack(">H", 0) + encipher(data, level1, shift)


def witness_seed(data, level1, shift, klass, flags=0):
    return bytes([flags]) + struct.pack(">H", (255 if level1 else 0) + shift) + bytes([klass]) + \
        ranking([(level1, shift), (not level1, shift)], True) + struct.pack(">H", 0) + \
        encipher(data, level1, shift)


def pool_seed(notes, level1, shift, sure, files=None):
    """A pool of the notes, each a piece of its own (at most three), and the
    files that are those pieces (each once, unless files says otherwise)."""
    notes = notes[:3]
    files = files if files is not None else list(range(len(notes)))
    head = bytes([len(notes) - 1, len(files)])
    for note in notes:
        head += struct.pack(">H", len(note)) + ranking([(level1, shift), (level1, (shift + 32) % 255)],
                                                       sure)
    return head + bytes(files) + b"".join(encipher(note, level1, shift) for note in notes)


def main():
    """make-seeds.py FOLDER: a folder a target under FOLDER (ranking, pool,
    witnesses, report, kinds)."""
    top = sys.argv[1]
    folders = {t: os.path.join(top, t) for t in ("ranking", "pool", "witnesses", "report", "kinds")}
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)

    def write(target, name, data):
        with open(os.path.join(folders[target], name), "wb") as f:
            f.write(data)

    for name, (data, level1, shift) in {**SEEDS, **LARGE}.items():
        textual = name in ("dos-text", "utf16le", "utf16be", "ini", "reg", "koi8", "shift-jis",
                           "mail", "mime", "rtf", "large-text", "large-utf16", "large-koi8")
        write("ranking", name, ranking_seed(data, level1, shift))
        write("ranking", name + "-asked", ranking_seed(data, level1, shift, flags=0x0D, step=31))
        write("witnesses", name, witness_seed(data, level1, shift, 0 if textual else 11))
        write("kinds", name, data)
    # Pools: notes under one password, a case twin among them, a note
    # whose own reading is unsure, one note given many times.
    write("pool", "notes", pool_seed([NOTES[0], NOTES[1], NOTES[5]], False, 81, True))
    write("pool", "capitals", pool_seed(NOTES[3:5], True, 40, False))
    write("pool", "mixed", pool_seed([NOTES[2], NOTES[3], NOTES[7]], False, 200, False))
    write("pool", "copies", pool_seed([NOTES[6], NOTES[4]], True, 0, True, [0, 1, 1, 1, 1, 1]))
    # Reports: a sure reading, an unsure one, a name that is not UTF-8.
    write("report", "sure", text(b"letter.txt", 255) + ranking([(False, 81), (True, 81)], True))
    write("report", "unsure", text(b"notes", 255) + ranking([(True, 3), (True, 35)], False,
                                                             b"UTF-8 text") + b"caf\xc3\xa9")
    write("report", "latin1-name", text(b"caf\xe9 \"x\"\n", 255) +
          ranking([(False, 0), (False, 1), (True, 0)], True, b"PNG image\\") + b"\xff\xfe")
    write("report", "cannot-tell", text(b"noise.bin", 255) + b"\x00\x05no setting")


if __name__ == "__main__":
    main()
