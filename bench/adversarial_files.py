"""Files built from how recover weighs its witnesses, to make it sure of a
wrong reading: for bench/recover_eval.py's adversarial section and the
pool's families in bench/same_settings_eval.py. Each maker takes a
random.Random and gives a plain file (or the plain file and a test of the
settings it may be enciphered with, where the trap needs a rival setting
to exist: Level 2 has no shift 255).

- a structure recover verifies (BMP, PCM WAV) whose pixels or samples are
  clean text with its pairs swapped: the other Level 1 reads clean text;
- clean text with a few bytes in front (and, for Targa, behind) that read
  at another setting as a Targa, BMP, WAV or netpbm header framing it all;
- a Targa header whose fields are pairs of equal bytes, which Level 1
  leaves as it is, over data made as swapped text;
- headerless 8-bit sound (decaying sines), whose pairs tell Level 1 but
  whose byte values hardly tell the shift;
- all-capital notes without spaces, whose reading 32 higher is clean
  lower-case text (and with spaces or digits, which tell the two apart).
"""
import glob
import math
import os
import struct

from cipher import swap_pairs
import era_files as era

LICENCES = sorted(p for p in glob.glob("/usr/share/common-licenses/*")
                  if os.path.isfile(p) and not os.path.islink(p))
FALLBACK_TEXT = (b"It was the best of times, it was the worst of times, it was the age of wisdom, "
                 b"it was the age of foolishness, it was the epoch of belief.\n") * 40
_texts = {}


def licence(path):
    if path not in _texts:
        with open(path, "rb") as f:
            _texts[path] = f.read()
    return _texts[path]


def clean_text(rng, size):
    """size bytes of real prose: licences end to end from a random place."""
    out = b""
    while len(out) < size:
        out += licence(rng.choice(LICENCES)) if LICENCES else FALLBACK_TEXT
    start = rng.randrange(0, len(out) - size + 1)
    return out[start:start + size]


def licence_body(rng, size):
    """Whole licences end to end, from the first byte of one, as they are kept."""
    out = b""
    while len(out) < size:
        out += licence(rng.choice(LICENCES)) if LICENCES else FALLBACK_TEXT
    return out[:size]


# --- structures whose framed data is text with its pairs swapped -------------

def clean_byte(b):
    """A byte recover's kind witness takes in 8-bit text."""
    return b >= 0x20 and b != 0x7F or 0x09 <= b <= 0x0D


def swapped_text_under(rng, header, size):
    """size bytes that follow header: text with its pairs swapped, every byte
    k lower, for a k at which the header's bytes too read as clean text, so
    that the other Level 1 at the shift k lower reads the whole file as
    text. None where the header has no such k."""
    ks = [k for k in range(1, 256) if all(clean_byte((h + k) % 256) for h in header)]
    if not ks:
        return None, None
    k = rng.choice(ks)
    data = swap_pairs(clean_text(rng, size))
    return bytes((b - k) % 256 for b in data), lambda level1, shift: (shift - k) % 256 != 255


def bmp_of_swapped_text(rng):
    while True:
        depth = rng.choice([8, 24, 32])
        colours = rng.choice([16, 256]) if depth == 8 else 0
        width = 4 * rng.randrange(2, 64)  # rows of whole 4-byte words: no padding
        stride = width * depth // 8
        height = rng.randrange(4, max(5, 40000 // stride))
        size = stride * height + 4 * colours  # the palette made of text too
        offset = 54 + 4 * colours
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, stride * height, 2835, 2835,
                           colours, 0)
        header = struct.pack("<2sIHHI", b"BM", offset + stride * height, 0, 0, offset) + info
        body, allowed = swapped_text_under(rng, header, size)
        if body:
            return header + body, allowed


def wav_of_swapped_text(rng):
    while True:
        bits, channels = rng.choice([8, 16]), rng.choice([1, 2])
        rate = rng.choice([8000, 11025, 22050, 44100])
        block = channels * bits // 8
        # Whole frames, and an even size: an odd chunk would need a pad byte.
        size = rng.randrange(1000, 40000) // (2 * block) * (2 * block)
        fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
        header = b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE" + era.chunk(b"fmt ", fmt) + b"data" + \
            struct.pack("<I", size)
        body, allowed = swapped_text_under(rng, header, size)
        if body:
            return header + body, allowed


# --- headers that another setting reads in front of text ---------------------

def crafted(rng, head, text, tail=b"", other_level1=None, delta=None):
    """text with bytes around it that the setting delta lower in shift (and
    with the other Level 1 where other_level1) reads as head and tail.

    The file is enciphered at (L, s); read at (L', s - delta) it is the file
    with its pairs swapped where L' != L, every byte delta higher: so the
    bytes written are head and tail delta lower, swapped in that case."""
    if other_level1 is None:
        other_level1 = rng.random() < 0.5
    if delta is None:
        delta = rng.randrange(1, 255)
    assert len(head) % 2 == 0 and (not tail or (len(head) + len(text)) % 2 == 0)

    def lower(b):
        b = bytes((x - delta) % 256 for x in b)
        return swap_pairs(b) if other_level1 else b
    return lower(head) + text + lower(tail), lambda level1, shift: (shift - delta) % 256 != 255


# The text behind a crafted header is a document, not a few bytes that any
# reading would explain as well: at least this long.
LEAST_TEXT = 512

TARGA_FOOTER = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"


def targa_head(width, height, depth, image_id=b""):
    return struct.pack("<BBBHHBHHHHBB", len(image_id), 0, 3 if depth == 8 else 2, 0, 0, 0, 0, 0,
                       width, height, depth, 0) + image_id


def targa_before_text(footer):
    """A Targa header (with footer: and the footer behind) around text its
    pixels fill to the byte."""
    def make(rng):
        depth = rng.choice([8, 16, 24])
        width = 2 * rng.randrange(8, 200)
        height = rng.randrange(2, max(3, 30000 // (width * depth // 8)))
        height = max(height, -(-LEAST_TEXT // (width * depth // 8)))
        text = clean_text(rng, width * height * depth // 8)
        return crafted(rng, targa_head(width, height, depth), text, TARGA_FOOTER if footer else b"")
    return make


def bmp_before_text(rng):
    depth = rng.choice([16, 24, 32])
    width = 4 * rng.randrange(2, 64)
    stride = width * depth // 8
    height = max(rng.randrange(2, max(3, 30000 // stride)), -(-LEAST_TEXT // stride))
    text = clean_text(rng, stride * height)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(text), 2835, 2835, 0, 0)
    return crafted(rng, struct.pack("<2sIHHI", b"BM", 54 + len(text), 0, 0, 54) + info, text)


def wav_head(size, rng):
    bits, channels = rng.choice([(8, 1), (16, 1), (16, 2)])
    rate = rng.choice([8000, 11025, 22050, 44100])
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    return b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE" + era.chunk(b"fmt ", fmt) + b"data" + struct.pack(
        "<I", size)


def wav_before_text(rng):
    text = clean_text(rng, 2 * rng.randrange(500, 15000))
    return crafted(rng, wav_head(len(text), rng), text)


def netpbm_before_text(rng):
    magic = rng.choice([b"P4", b"P5", b"P6"])
    while True:
        width, height = rng.randrange(8, 300), rng.randrange(8, 200)
        size = {b"P4": (width + 7) // 8 * height, b"P5": width * height, b"P6": 3 * width * height}[magic]
        if size >= LEAST_TEXT:
            break
    head = magic + b"\n%d %d\n" % (width, height) + (b"" if magic == b"P4" else b"255\n")
    if len(head) % 2:
        head = head[:2] + b"\n" + head[2:]  # one more white space byte before the width
    return crafted(rng, head, clean_text(rng, size))


def licence_after_44_bytes(rng):
    """A licence text of 100-300 KB, kept whole, behind 44 bytes: a WAV
    header, or a Targa header with an image id of 26 bytes."""
    size = rng.randrange(100_000, 300_000)
    if rng.random() < 0.5:
        text = licence_body(rng, size // 2 * 2)
        return crafted(rng, wav_head(len(text), rng), text)
    width = 2 * rng.randrange(500, 2000)
    text = licence_body(rng, size // width * width)
    image_id = bytes(rng.randrange(32, 127) for _ in range(26))
    return crafted(rng, targa_head(width, len(text) // width, 8, image_id), text)


# --- a header Level 1 leaves as it is ------------------------------------------

def symmetric_targa(rng):
    """A colour-mapped Targa image whose 18 header bytes are pairs of equal
    bytes (image id of 1, map type 1, type 1 = map start's low byte, ...,
    width and height multiples of 257, depth 8 = descriptor 8): with its
    pairs swapped it is the same header. Everything after it is text with
    its pairs swapped, so the other Level 1 reads it as clean text."""
    entry = rng.choice([15, 16])
    low = rng.randrange(0, 8)  # the map start's high byte, the map length's low byte
    origin = [rng.randrange(0, 4) for _ in range(2)]
    w, h = rng.choice([(1, 1), (1, 1), (1, 3), (3, 1)])
    pairs = [1, 1, low, entry, origin[0], origin[1], w, h, 8]
    head = bytes(b for p in pairs for b in (p, p))
    map_length = low + 256 * entry
    size = 1 + map_length * 2 + (257 * w) * (257 * h)
    return head + swap_pairs(clean_text(rng, size))


# --- the shift with no evidence of the byte values ---------------------------

def decaying_sines(rng):
    """Headerless unsigned 8-bit sound: one or two struck tones dying away,
    quiet (within 22 to 32 of the middle value 128), so that a shift puts
    every sample among the printable bytes."""
    rate = rng.choice([8000, 11025, 22050])
    frames = rng.randrange(1000, 6000)
    volume = rng.uniform(0.17, 0.25)
    tones = [(rng.uniform(60, 2000), rng.uniform(0.5, 1.0), frames / rate * rng.uniform(0.1, 1),
              rng.uniform(0, 2 * math.pi)) for _ in range(rng.randrange(1, 3))]
    out = bytearray()
    for i in range(frames):
        t = i / rate
        v = sum(a * math.exp(-t / decay) * math.sin(2 * math.pi * f * t + phase)
                for f, a, decay, phase in tones) / len(tones)
        out.append(max(0, min(255, round(128 + 127 * volume * v))))
    return bytes(out)


# --- case twins -----------------------------------------------------------------

CAPITAL_WORDS = ("HELLO WORLD ATTACK AT DAWN MEET ME NOON CALL HOME SEND MONEY BUY MILK EGGS BREAD "
                 "KEYS UNDER THE MAT PICK UP KIDS FIVE BACK SOON LOVE YOU SEE TOMORROW PASSWORD IS "
                 "SECRET DO NOT OPEN THIS DOOR LEFT RIGHT NORTH GATE BRING COFFEE RING BELL TWICE "
                 "WAIT FOR ME BANK CODE LOCKER GARAGE TRAIN LEAVES EARLY LATE RAIN").split()


def capital_note(rng):
    """HELLOWORLD, ATTACKATDAWN: capitals only, nothing that tells them from
    lower case 32 higher."""
    return "".join(rng.choice(CAPITAL_WORDS) for _ in range(rng.randrange(2, 7))).encode()


def capital_note_told(rng):
    """Capitals with spaces, digits and punctuation, which read 32 higher as
    '@', 'P'-'Y' and capitals: the case is told."""
    words = [rng.choice(CAPITAL_WORDS) for _ in range(rng.randrange(3, 12))]
    note = " ".join(words)
    if rng.random() < 0.5:
        note += f" AT {rng.randrange(1, 12)}.{rng.randrange(10)}{rng.randrange(10)}"
    return (note + rng.choice([".", "!", "\n", ". 73\n"])).encode()


def capital_allowed(level1, shift):
    """The lower-case twin needs the shift 32 lower."""
    return (shift - 32) % 256 != 255


def short_note(rng, low=16, high=120):
    """A note of a few words, as kept in a folder of notes."""
    text = clean_text(rng, rng.randrange(low, high) + 40).decode("ascii", "replace")
    words = text.split()[1:]  # the first word is likely cut
    note = " ".join(words)[:rng.randrange(low, high)]
    return (note.strip() + "\n").encode("ascii", "replace")


# --- what the other families of the principles hold ----------------------------

def uuencoded(source):
    """A binary file uuencoded, as mail and news carried it: 61-character
    lines over a narrow alphabet."""
    def make(rng):
        import binascii
        data = source(rng)[:rng.randrange(300, 30000)]
        lines = [binascii.b2a_uu(data[i:i + 45]) for i in range(0, len(data), 45)]
        return b"begin 644 file%d.bin\n" % rng.randrange(100) + b"".join(lines) + b"`\nend\n"
    return make


def cut_or_changed(source):
    """A file of a kind recover checks, cut short at a random place or with
    a few bytes of its header and body changed: its structure no longer
    checks out, and another reading must not take its place."""
    def make(rng):
        data = bytearray(source(rng))
        if rng.random() < 0.5:
            return bytes(data[:rng.randrange(64, max(65, len(data)))])
        for _ in range(rng.randrange(1, 9)):
            at = rng.randrange(min(len(data), 512)) if rng.random() < 0.5 else rng.randrange(len(data))
            data[at] = rng.randrange(256)
        return bytes(data)
    return make


def one_of_makers(makers):
    return lambda rng: rng.choice(makers)(rng)
