"""Files of the kinds Windows and DOS desktops held, written from the formats'
own rules at run time: no sample is downloaded or kept. Each maker takes a
random.Random and returns the bytes of one file.

bench/recover_eval.py enciphers them to measure recover on them; anything
that needs a few files of the era's kinds (a fuzzer's seeds) may import this.
"""
import base64
import io
import math
import quopri
import struct
import zipfile
import zlib

# Sentences of the languages the code pages were made for.
TEXTS = {
    "en": "The quick brown fox jumps over the lazy dog. Please insert the next disk and press "
          "any key to continue. All files in the directory will be deleted, are you sure? "
          "Not ready reading drive A. Abort, Retry, Fail? The system has recovered from a "
          "serious error, a log of the error has been written to the disk. ",
    "de": "Über allen Gipfeln ist Ruh, in allen Wipfeln spürest du kaum einen Hauch. Die Vögel "
          "schweigen im Walde. Bitte legen Sie die nächste Diskette ein und drücken Sie eine "
          "Taste. Größe der Datei: fünf Kilobyte, Änderungsdatum unbekannt. ",
    "fr": "Je pense, donc je suis. L'été dernier, nous étions à la plage près de Nîmes. Veuillez "
          "insérer la disquette suivante. Le fichier est protégé en écriture, opération annulée. "
          "Ça coûte très cher, où est la clé? ",
    "es": "En un lugar de la Mancha, de cuyo nombre no quiero acordarme, no ha mucho tiempo que "
          "vivía un hidalgo de los de lanza en astillero. ¿Desea continuar? Año, niño, señal. ",
    "cs": "Příliš žluťoučký kůň úpěl ďábelské ódy. Všichni lidé rodí se svobodní a sobě rovní co "
          "do důstojnosti a práv. Vložte prosím další disketu a stiskněte libovolnou klávesu. ",
    "pl": "Zażółć gęślą jaźń. Pchnąć w tę łódź jeża lub ośm skrzyń fig. Wszyscy ludzie rodzą się "
          "wolni i równi pod względem swej godności i swych praw. Włóż następną dyskietkę. ",
    "hu": "Árvíztűrő tükörfúrógép. Minden emberi lény szabadon születik és egyenlő méltósága és "
          "joga van. Kérem, helyezze be a következő lemezt. ",
    "ru": "Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива "
          "по-своему. Всё смешалось в доме Облонских. Вставьте следующую дискету и нажмите любую "
          "клавишу. Файл не найден, повторить попытку? ",
    "el": "Όλοι οι άνθρωποι γεννιούνται ελεύθεροι και ίσοι στην αξιοπρέπεια και τα δικαιώματα. "
          "Είναι προικισμένοι με λογική και συνείδηση. Παρακαλώ εισάγετε την επόμενη δισκέτα. ",
    "tr": "Bütün insanlar hür, haysiyet ve haklar bakımından eşit doğarlar. Akıl ve vicdana "
          "sahiptirler. Lütfen bir sonraki disketi takın ve bir tuşa basın. Dosya bulunamadı. ",
    "he": "כל בני האדם נולדו בני חורין ושווים בערכם ובזכויותיהם. כולם חוננו בתבונה ובמצפון, "
          "לפיכך חובה עליהם לנהוג איש ברעהו ברוח של אחווה. ",
    "ar": "يولد جميع الناس أحراراً متساوين في الكرامة والحقوق. وقد وهبوا عقلاً وضميراً وعليهم "
          "أن يعامل بعضهم بعضاً بروح الإخاء. الرجاء إدخال القرص التالي. ",
    "lt": "Visi žmonės gimsta laisvi ir lygūs savo orumu ir teisėmis. Jiems suteiktas protas ir "
          "sąžinė ir jie turi elgtis vienas kito atžvilgiu kaip broliai. Įdėkite kitą diskelį. ",
    "ja": "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした"
          "所でニャーニャー泣いていた事だけは記憶している。次のディスクを挿入してください。",
    "zh": "道可道，非常道。名可名，非常名。无名天地之始；有名万物之母。故常无欲，以观其妙；常有欲，"
          "以观其徼。请插入下一张磁盘，然后按任意键继续。文件未找到。",
    "zh-tw": "學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？人不知而不慍，不亦君子乎？請插入下一張"
             "磁片，然後按任意鍵繼續。檔案找不到。",
    "ko": "모든 인간은 태어날 때부터 자유로우며 그 존엄과 권리에 있어 동등하다. 인간은 천부적으로 "
          "이성과 양심을 부여받았으며 서로 형제애의 정신으로 행동하여야 한다. 다음 디스크를 넣으십시오. ",
}


def sentences(rng, language, size, newline="\r\n", width=None):
    """Text of about size characters in a language, in lines."""
    source = TEXTS[language]
    spaced = " " in source.strip()
    parts = source.split(" ") if spaced else list(source)
    out, line, total = [], [], 0
    width = width or rng.randrange(50, 78)
    while total < size:
        start = rng.randrange(len(parts))
        for word in parts[start:start + rng.randrange(3, 14)]:
            line.append(word)
            length = sum(len(w) + spaced for w in line)
            if length >= width:
                out.append((" " if spaced else "").join(line).strip())
                total += length
                line = []
        if rng.random() < 0.08:
            out.append("")
    out.append((" " if spaced else "").join(line))
    return newline.join(out) + newline


# --- text in the era's code pages --------------------------------------------

BOX_SINGLE = "┌─┬┐│├┼┤└┴┘"
BOX_DOUBLE = "╔═╦╗║╠╬╣╚╩╝"


def box_table(rng, language, columns=None):
    """A frame or a table as DOS programs drew them, with text in the cells."""
    style = BOX_DOUBLE if rng.random() < 0.5 else BOX_SINGLE
    tl, h, tee, tr, v, left, cross, right, bl, bottom, br = style
    columns = columns or rng.randrange(1, 5)
    widths = [rng.randrange(8, 24) for _ in range(columns)]
    words = TEXTS[language].split(" ") if " " in TEXTS[language] else list(TEXTS[language])
    lines = [tl + tee.join(h * w for w in widths) + tr]
    for row in range(rng.randrange(2, 12)):
        cells = []
        for w in widths:
            word = rng.choice(words)[:w - 2] if rng.random() < 0.8 else str(rng.randrange(99999))
            cells.append(" " + word.ljust(w - 1) if rng.random() < 0.7 else word.rjust(w - 1) + " ")
        lines.append(v + v.join(cells) + v)
        if row == 0 and rng.random() < 0.6:
            lines.append(left + cross.join(h * w for w in widths) + right)
    lines.append(bl + bottom.join(h * w for w in widths) + br)
    if rng.random() < 0.3:
        shade = rng.choice("░▒▓█")
        lines.append(" " + shade * (sum(widths) + columns))
    indent = " " * rng.randrange(0, 20)
    return "".join(indent + line + "\r\n" for line in lines)


def dos_text(page, languages):
    def make(rng):
        parts = []
        for _ in range(rng.randrange(2, 12)):
            language = rng.choice(languages)
            if rng.random() < 0.5:
                parts.append(box_table(rng, language))
            else:
                parts.append(sentences(rng, language, rng.randrange(100, 1500)))
        data = "".join(parts).encode(page, errors="replace")
        return data + (b"\x1a" if rng.random() < 0.3 else b"")
    return make


def code_page_text(page, languages, newline="\r\n"):
    def make(rng):
        return sentences(rng, rng.choice(languages), rng.randrange(300, 12000), newline).encode(
            page, errors="replace")
    return make


def utf16_text(order, bom):
    def make(rng):
        text = "".join(sentences(rng, rng.choice(["en", "de", "fr", "ru", "el", "ja", "pl"]),
                                 rng.randrange(200, 3000)) for _ in range(rng.randrange(1, 4)))
        return (("\ufeff" if bom else "") + text).encode("utf-16-le" if order == "le" else "utf-16-be")
    return make


def ini_file(rng):
    sections = {
        "boot": ["shell=Explorer.exe", "system.drv=system.drv", "mouse.drv=mouse.drv",
                 "386grabber=vga.3gr", "drivers=mmsystem.dll"],
        "386Enh": ["woafont=dosapp.fon", "EGA80WOA.FON=EGA80WOA.FON", "device=*vpicd",
                   "PagingFile=C:\\WIN386.SWP", "MaxPagingFileSize=65536"],
        "Settings": ["Language={}", "Window={},{},{},{}", "LastFile=C:\\DATA\\REPORT{}.DOC",
                     "AutoSave={}", "Toolbar=1", "Path=C:\\PROGRA~1\\ACME\\BIN"],
        "Recent File List": ["File{}=C:\\MY DOCUMENTS\\LETTER{}.TXT"],
        "fonts": ["Arial (TrueType)=ARIAL.FON", "Courier 10,12,15=COURE.FON"],
        "Colors": ["Background=0 128 128", "Window=255 255 255", "WindowText=0 0 0"],
    }
    out = []
    if rng.random() < 0.5:
        out.append("; Configuration written by SETUP.EXE - do not edit")
    for name in rng.sample(list(sections), rng.randrange(2, len(sections) + 1)):
        out.append(f"[{name}]")
        for _ in range(rng.randrange(2, 14)):
            template = rng.choice(sections[name])
            out.append(template.format(*[rng.randrange(1, 1024) for _ in range(template.count("{}"))]))
        out.append("")
    return "\r\n".join(out).encode("cp1252")


def registry_lines(rng):
    keys = ["HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Writer\\{}.0", "HKEY_CURRENT_USER\\Software\\Acme\\"
            "Writer\\Settings", "HKEY_CLASSES_ROOT\\.wri", "HKEY_LOCAL_MACHINE\\SYSTEM\\Current"
            "ControlSet\\Services\\Acme{}", "HKEY_CURRENT_USER\\Control Panel\\Desktop"]
    out = []
    for _ in range(rng.randrange(3, 20)):
        key = rng.choice(keys)
        out += ["", "[" + key.format(rng.randrange(1, 9)) + "]"]
        for _ in range(rng.randrange(1, 8)):
            name = rng.choice(["Path", "Version", "InstallDir", "Count", "Flags", "Data", "@",
                               "WallpaperStyle", "Start"])
            kind = rng.random()
            value = (f"dword:{rng.randrange(1 << 16):08x}" if kind < 0.3 else
                     "hex:" + ",".join(f"{rng.randrange(256):02x}" for _ in range(rng.randrange(2, 24)))
                     if kind < 0.5 else
                     '"C:\\\\Program Files\\\\Acme\\\\' + rng.choice(["bin", "data", "lib"]) + '"')
            out.append(("@" if name == "@" else f'"{name}"') + "=" + value)
    return "\r\n".join(out) + "\r\n"


def reg4(rng):
    return ("REGEDIT4\r\n" + registry_lines(rng)).encode("cp1252")


def reg5(rng):
    return ("\ufeffWindows Registry Editor Version 5.00\r\n" + registry_lines(rng)).encode("utf-16-le")


def mail_mime(rng):
    boundary = f"----=_NextPart_000_{rng.randrange(1 << 32):08X}"
    text = sentences(rng, rng.choice(["de", "fr", "es", "en"]), rng.randrange(300, 3000), "\n")
    qp = quopri.encodestring(text.encode("iso-8859-1", errors="replace")).decode().replace("\n", "\r\n")
    attachment = bytes(rng.randrange(256) if rng.random() < 0.3 else 0 for _ in range(rng.randrange(200, 4000)))
    b64 = base64.encodebytes(attachment).decode().replace("\n", "\r\n")
    head = (f"From: \"Hans M\xfcller\" <hans@example.de>\r\nTo: <office@example.com>\r\n"
            f"Subject: =?iso-8859-1?Q?Bericht_f=FCr_{rng.randrange(1, 12)}?=\r\n"
            f"Date: Mon, {rng.randrange(1, 28)} Mar 1998 10:{rng.randrange(60):02}:00 +0100\r\n"
            f"MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"{boundary}\"\r\n"
            f"X-Mailer: Microsoft Outlook Express 4.72.3110.5\r\n\r\n"
            f"This is a multi-part message in MIME format.\r\n\r\n")
    body = (f"--{boundary}\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
            f"Content-Transfer-Encoding: quoted-printable\r\n\r\n{qp}\r\n"
            f"--{boundary}\r\nContent-Type: application/octet-stream;\r\n\tname=\"DATA{rng.randrange(99)}.BIN\""
            f"\r\nContent-Transfer-Encoding: base64\r\n\r\n{b64}\r\n--{boundary}--\r\n")
    return (head + body).encode("iso-8859-1", errors="replace")


def html_page(rng):
    language = rng.choice(["en", "de", "fr"])
    rows = "".join(f"<TR><TD>{rng.choice(TEXTS[language].split())}</TD><TD ALIGN=RIGHT>"
                   f"{rng.randrange(10000)}</TD></TR>\r\n" for _ in range(rng.randrange(2, 30)))
    paragraphs = "".join(f"<P>{sentences(rng, language, rng.randrange(100, 800))}</P>\r\n"
                         for _ in range(rng.randrange(1, 8)))
    page = (f"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
            f"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
            f"<TITLE>Homepage {rng.randrange(99)}</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n"
            f"<H1><FONT FACE=\"Arial\">Willkommen</FONT></H1>\r\n{paragraphs}"
            f"<TABLE BORDER=1 CELLPADDING=2>\r\n{rows}</TABLE>\r\n<HR>\r\n"
            f"<A HREF=\"mailto:webmaster@example.com\">Webmaster</A>\r\n</BODY>\r\n</HTML>\r\n")
    return page.encode("cp1252", errors="replace")


def rtf_document(rng):
    language = rng.choice(["en", "de", "fr", "es"])

    def escape(text):
        out = []
        for c in text:
            code = c.encode("cp1252", errors="replace")[0]
            out.append(c if code < 128 and c not in "\\{}" else f"\\'{code:02x}")
        return "".join(out)
    body = []
    for _ in range(rng.randrange(3, 40)):
        style = rng.choice(["", "\\b ", "\\i ", "\\ul "])
        body.append("{" + style + escape(sentences(rng, language, rng.randrange(50, 500), " ")) + "}\\par\r\n")
    return ("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
            "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}"
            "\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 " + "".join(body) + "}\r\n\0").encode("ascii")


# --- pictures -----------------------------------------------------------------

def picture(rng, width, height):
    """Rows of RGB bytes: a gradient, a few shapes, a little noise."""
    c0 = [rng.randrange(256) for _ in range(3)]
    c1 = [rng.randrange(256) for _ in range(3)]
    shapes = [(rng.randrange(width), rng.randrange(height), rng.randrange(4, max(5, width // 2)),
               [rng.randrange(256) for _ in range(3)], rng.random() < 0.5) for _ in range(rng.randrange(1, 6))]
    noise = rng.choice([0, 2, 6, 16])
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            t = (x + y) / (width + height)
            pixel = [int(a + (b - a) * t) for a, b in zip(c0, c1)]
            for sx, sy, r, colour, round_ in shapes:
                inside = ((x - sx) ** 2 + (y - sy) ** 2 <= r * r) if round_ else (
                    abs(x - sx) <= r and abs(y - sy) <= r // 2)
                if inside:
                    pixel = colour
            if noise:
                pixel = [min(255, max(0, p + rng.randrange(-noise, noise + 1))) for p in pixel]
            row += bytes(pixel)
        rows.append(row)
    return rows


def indexed_picture(rng, width, height, colours):
    """Rows of palette indices with flat areas, as palette images are."""
    background = rng.randrange(colours)
    rows = [bytearray([background]) * width for _ in range(height)]
    for _ in range(rng.randrange(2, 12)):
        index = rng.randrange(colours)
        x0, y0 = rng.randrange(width), rng.randrange(height)
        x1, y1 = min(width, x0 + rng.randrange(2, width)), min(height, y0 + rng.randrange(2, height))
        for y in range(y0, y1):
            rows[y][x0:x1] = bytes([index]) * (x1 - x0)
    if rng.random() < 0.5:  # dithered area
        for y in range(height // 2):
            for x in range(0, width, 2):
                rows[y][x + (y & 1) if x + (y & 1) < width else x] = rng.randrange(colours)
    return rows


def palette(rng, colours):
    if rng.random() < 0.3:  # the 16 VGA colours, then a grey ramp
        vga = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
               (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
        out = vga + [(i, i, i) for i in range(0, 256, max(1, 256 // max(1, colours - 16)))]
    else:
        out = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(colours)]
    return (out + [(0, 0, 0)] * colours)[:colours]


def bmp_file(bits, rle=False):
    def make(rng):
        width, height = rng.randrange(8, 160), rng.randrange(8, 120)
        if bits == 24:
            rows = picture(rng, width, height)
            pixels = b"".join(bytes(bgr(r)) + b"\0" * (-3 * width % 4)
                              for r in reversed(rows))
            table, colours, compression = b"", 0, 0
        else:
            colours = rng.choice([16, 256]) if bits == 8 else 16
            rows = indexed_picture(rng, width, height, colours)
            table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette(rng, colours))
            if rle:
                pixels = rle8(rows)
                compression = 1
            else:
                pixels = b"".join(bytes(r) + b"\0" * (-width % 4) for r in reversed(rows))
                compression = 0
        offset = 14 + 40 + len(table)
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels),
                           2835, 2835, colours, 0)
        return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + table + pixels
    return make


def bgr(row):
    out = bytearray(row)
    out[0::3], out[2::3] = row[2::3], row[0::3]
    return out


def rle8(rows):
    out = bytearray()
    for row in reversed(rows):
        i = 0
        while i < len(row):
            run = 1
            while i + run < len(row) and run < 255 and row[i + run] == row[i]:
                run += 1
            out += bytes((run, row[i]))
            i += run
        out += b"\0\0"
    out[-2:] = b"\0\1"
    return bytes(out)


def ico_file(rng):
    images = []
    for size in rng.sample([16, 32, 48], rng.randrange(1, 4)):
        bits = rng.choice([4, 8, 32])
        if bits == 32:
            rows = picture(rng, size, size)
            xor = b"".join(bytes(c for i in range(size) for c in (r[3 * i + 2], r[3 * i + 1], r[3 * i], 255))
                           for r in reversed(rows))
            table = b""
        else:
            colours = 1 << bits
            rows = indexed_picture(rng, size, size, colours)
            table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette(rng, colours))
            if bits == 4:
                xor = b"".join(bytes(r[i] << 4 | r[i + 1] for i in range(0, size, 2)) for r in reversed(rows))
            else:
                xor = b"".join(bytes(r) for r in reversed(rows))
        mask_row = (size + 31) // 32 * 4
        mask = b"".join(bytes(mask_row) for _ in range(size))
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, len(xor) + len(mask),
                             0, 0, 0, 0)
        images.append((size, bits, header + table + xor + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0 if bits >= 8 else 1 << bits, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(d for _, _, d in images)


def lzw_gif(indices, depth):
    """GIF's variable-width LZW of a list of palette indices, in sub-blocks."""
    clear, end = 1 << depth, (1 << depth) + 1
    table = {bytes([i]): i for i in range(clear)}
    width, next_code = depth + 1, end + 1
    codes = [clear]
    current = b""
    for value in indices:
        extended = current + bytes([value])
        if extended in table:
            current = extended
            continue
        codes.append((table[current], width))
        if next_code < 4096:
            table[extended] = next_code
            if next_code == (1 << width) and width < 12:
                width += 1
            next_code += 1
        else:
            codes.append((clear, width))
            table = {bytes([i]): i for i in range(clear)}
            width, next_code = depth + 1, end + 1
        current = bytes([value])
    codes.append((table[current], width))
    codes.append((end, width))
    codes[0] = (clear, depth + 1)
    bits, count, out = 0, 0, bytearray()
    for code, size in codes:
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks) + b"\0"


def gif_file(rng):
    depth = rng.choice([2, 4, 8])
    colours = 1 << depth
    width, height = rng.randrange(8, 140), rng.randrange(8, 100)
    rows = indexed_picture(rng, width, height, colours)
    table = b"".join(bytes(c) for c in palette(rng, colours))
    version = rng.choice([b"GIF87a", b"GIF89a"])
    out = version + struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (depth - 1), 0, 0) + table
    if version == b"GIF89a" and rng.random() < 0.5:
        out += b"\x21\xf9\x04\x01\x00\x00" + bytes([rng.randrange(colours)]) + b"\0"
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out += bytes([max(2, depth)]) + lzw_gif([v for r in rows for v in r], max(2, depth))
    return out + b"\x3b"


def pcx_file(rng):
    width, height = rng.randrange(8, 160), rng.randrange(8, 120)
    rows = indexed_picture(rng, width, height, 256)
    line = width + (width & 1)
    encoded = bytearray()
    for row in rows:
        row = bytes(row) + b"\0" * (line - width)
        i = 0
        while i < line:
            run = 1
            while i + run < line and run < 63 and row[i + run] == row[i]:
                run += 1
            if run > 1 or row[i] >= 0xC0:
                encoded += bytes((0xC0 | run, row[i]))
            else:
                encoded.append(row[i])
            i += run
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 300, 300)
    header += bytes(48) + struct.pack("<BBHHHH", 0, 1, line, 1, 0, 0)
    header += bytes(128 - len(header))
    return header + bytes(encoded) + b"\x0c" + b"".join(bytes(c) for c in palette(rng, 256))


def tga_file(rng):
    width, height = rng.randrange(8, 160), rng.randrange(8, 120)
    kind = rng.choice(["true", "rle", "mapped"])
    if kind == "mapped":
        rows = indexed_picture(rng, width, height, 256)
        colour_map = b"".join(bytes((b, g, r)) for r, g, b in palette(rng, 256))
        header = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 256, 24, 0, 0, width, height, 8, 0)
        pixels = b"".join(bytes(r) for r in reversed(rows))
    else:
        rows = [bgr(r) for r in picture(rng, width, height)]
        colour_map = b""
        header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2 if kind == "true" else 10, 0, 0, 0, 0, 0,
                             width, height, 24, 0)
        if kind == "true":
            pixels = b"".join(bytes(r) for r in reversed(rows))
        else:
            pixels = bytearray()
            for row in reversed(rows):
                px = [bytes(row[i:i + 3]) for i in range(0, len(row), 3)]
                i = 0
                while i < len(px):
                    run = 1
                    while i + run < len(px) and run < 128 and px[i + run] == px[i]:
                        run += 1
                    if run > 1:
                        pixels += bytes([0x80 | (run - 1)]) + px[i]
                        i += run
                    else:
                        j = i + 1
                        while j < len(px) and j - i < 128 and px[j] != px[j - 1]:
                            j += 1
                        pixels += bytes([j - i - 1]) + b"".join(px[i:j])
                        i = j
            pixels = bytes(pixels)
    footer = (struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0") if rng.random() < 0.5 else b""
    return header + colour_map + pixels + footer


def tiff_file(order):
    def make(rng):
        width, height = rng.randrange(8, 140), rng.randrange(8, 100)
        grey = rng.random() < 0.3
        rows = picture(rng, width, height)
        pixels = b"".join(bytes(r[1::3]) if grey else bytes(r) for r in rows)
        e = "<" if order == "II" else ">"
        samples = 1 if grey else 3
        # header, the pixels, then the bits-per-sample array and the IFD
        bps_at = 8 + len(pixels)
        bps = struct.pack(e + "HHH", 8, 8, 8)
        ifd_at = bps_at + len(bps)
        ifd_at += ifd_at & 1
        tags = [(256, 3, 1, width), (257, 3, 1, height),
                (258, 3, samples, 8 if grey else bps_at), (259, 3, 1, 1),
                (262, 3, 1, 1 if grey else 2), (273, 4, 1, 8), (277, 3, 1, samples),
                (278, 3, 1, height), (279, 4, 1, len(pixels)), (284, 3, 1, 1)]
        ifd = struct.pack(e + "H", len(tags))
        for tag, kind, count, value in tags:
            if kind == 3 and count == 1:
                ifd += struct.pack(e + "HHIHH", tag, kind, count, value, 0)
            else:
                ifd += struct.pack(e + "HHII", tag, kind, count, value)
        ifd += struct.pack(e + "I", 0)
        head = (b"II*\0" if order == "II" else b"MM\0*") + struct.pack(e + "I", ifd_at)
        body = head + pixels + bps
        return body + b"\0" * (ifd_at - len(body)) + ifd
    return make


# --- JPEG: a baseline encoder with Huffman tables fitted to the image ---------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34,
          27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37,
          44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
QUANT = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57,
         69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64,
         81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
DCT = [[(math.sqrt(0.5) if u == 0 else 1) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16)
        for x in range(8)] for u in range(8)]


def huffman_lengths(freq):
    """Code lengths (at most 16) for the symbols with a count, and one spare
    symbol so that no code is all ones."""
    import heapq
    symbols = sorted(s for s in freq if freq[s])
    items = [(freq[s], i, [s]) for i, s in enumerate(symbols)] + [(0, len(symbols), [None])]
    heapq.heapify(items)
    length = {s: 0 for s in symbols + [None]}
    counter = len(items)
    while len(items) > 1:
        a, b = heapq.heappop(items), heapq.heappop(items)
        for s in a[2] + b[2]:
            length[s] += 1
        counter += 1
        heapq.heappush(items, (a[0] + b[0], counter, a[2] + b[2]))
    if max(length.values()) > 16:  # rare: flatten the counts and try again
        return huffman_lengths({s: int(math.sqrt(freq[s])) + 1 for s in symbols})
    del length[None]
    return length


def huffman_table(freq):
    length = huffman_lengths(freq)
    order = sorted(length, key=lambda s: (length[s], s))
    codes, code, previous = {}, 0, 0
    for s in order:
        code <<= length[s] - previous
        previous = length[s]
        codes[s] = (code, length[s])
        code += 1
    counts = [sum(1 for s in order if length[s] == n) for n in range(1, 17)]
    return codes, bytes(counts) + bytes(order)


def jpeg_file(rng):
    width, height = rng.randrange(16, 96), rng.randrange(16, 80)
    grey = rng.random() < 0.3
    rows = picture(rng, width, height)
    scale = rng.choice([0.5, 1, 2])
    quant = [max(1, min(255, int(q * scale))) for q in QUANT]
    planes = []
    for c in range(1 if grey else 3):
        plane = []
        for row in rows:
            r, g, b = row[0::3], row[1::3], row[2::3]
            if c == 0:
                plane.append([0.299 * r[i] + 0.587 * g[i] + 0.114 * b[i] for i in range(width)])
            elif c == 1:
                plane.append([128 - 0.168736 * r[i] - 0.331264 * g[i] + 0.5 * b[i] for i in range(width)])
            else:
                plane.append([128 + 0.5 * r[i] - 0.418688 * g[i] - 0.081312 * b[i] for i in range(width)])
        planes.append(plane)
    blocks = []  # per MCU, per component: DC difference and AC runs
    previous = [0] * len(planes)
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            mcu = []
            for c, plane in enumerate(planes):
                block = [[plane[min(by + y, height - 1)][min(bx + x, width - 1)] - 128 for x in range(8)]
                         for y in range(8)]
                rows_t = [[sum(DCT[u][x] * block[y][x] for x in range(8)) for u in range(8)] for y in range(8)]
                coef = [sum(DCT[v][y] * rows_t[y][u] for y in range(8)) for v in range(8) for u in range(8)]
                q = [int(round(coef[ZIGZAG[k]] / quant[ZIGZAG[k]])) for k in range(64)]
                dc = q[0] - previous[c]
                previous[c] = q[0]
                ac, run = [], 0
                for value in q[1:]:
                    if value == 0:
                        run += 1
                        continue
                    while run > 15:
                        ac.append((0xF0, 0))
                        run -= 16
                    ac.append((run << 4 | value.bit_length() if value > 0 else run << 4 | (-value).bit_length(), value))
                    run = 0
                if run:
                    ac.append((0x00, 0))
                mcu.append((dc, ac))
            blocks.append(mcu)

    def size(v):
        return abs(v).bit_length()
    dc_freq, ac_freq = {}, {}
    for mcu in blocks:
        for dc, ac in mcu:
            dc_freq[size(dc)] = dc_freq.get(size(dc), 0) + 1
            for symbol, _ in ac:
                ac_freq[symbol] = ac_freq.get(symbol, 0) + 1
    dc_codes, dc_spec = huffman_table(dc_freq)
    ac_codes, ac_spec = huffman_table(ac_freq)
    bits, count, scan = 0, 0, bytearray()

    def put(code, n):
        nonlocal bits, count
        bits = bits << n | code
        count += n
        while count >= 8:
            byte = bits >> (count - 8) & 255
            scan.append(byte)
            if byte == 0xFF:
                scan.append(0)
            count -= 8

    def amplitude(v):
        n = size(v)
        return (v if v >= 0 else v + (1 << n) - 1), n
    for mcu in blocks:
        for dc, ac in mcu:
            put(*dc_codes[size(dc)])
            if dc:
                put(*amplitude(dc))
            for symbol, value in ac:
                put(*ac_codes[symbol])
                if symbol & 15:
                    put(*amplitude(value))
    if count:
        put((1 << (8 - count)) - 1, 8 - count)
    components = 1 if grey else 3

    def segment(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body
    out = b"\xff\xd8" + segment(0xE0, b"JFIF\0\1\1\0\0\1\0\1\0\0")
    out += segment(0xDB, b"\0" + bytes(quant[ZIGZAG[k]] for k in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, components) +
                   b"".join(bytes((c + 1, 0x11, 0)) for c in range(components)))
    out += segment(0xC4, b"\x00" + dc_spec) + segment(0xC4, b"\x10" + ac_spec)
    out += segment(0xDA, bytes([components]) + b"".join(bytes((c + 1, 0)) for c in range(components)) +
                   b"\0\x3f\0")
    return out + bytes(scan) + b"\xff\xd9"


# --- sound and video ----------------------------------------------------------

def signal(rng, frames):
    tones = [(rng.uniform(80, 2000), rng.uniform(0.1, 1)) for _ in range(rng.randrange(1, 4))]
    rate = rng.uniform(0.5, 6)
    noise = rng.uniform(0, 0.1)
    out = []
    for i in range(frames):
        envelope = 0.5 + 0.5 * math.sin(i * rate / 8000)
        v = sum(a * math.sin(i * f * 2 * math.pi / 11025) for f, a in tones) / len(tones)
        out.append(max(-1.0, min(1.0, envelope * v * 0.8 + rng.uniform(-noise, noise))))
    return out


def riff(kind, chunks):
    body = kind + b"".join(c for c in chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def chunk(name, data):
    return name + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def wav_file(bits):
    def make(rng):
        channels = rng.choice([1, 2])
        rate = rng.choice([8000, 11025, 22050])
        samples = signal(rng, rng.randrange(1000, 16000))
        volume = rng.uniform(0.2, 1)
        if bits == 8:
            data = bytes(int(128 + 127 * volume * s) for s in samples for _ in range(channels))
        else:
            data = b"".join(struct.pack("<h", int(32767 * volume * s)) * channels for s in samples)
        block = channels * bits // 8
        fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
        return riff(b"WAVE", [chunk(b"fmt ", fmt), chunk(b"data", data)])
    return make


def avi_file(rng):
    width, height = rng.choice([(32, 24), (40, 30), (64, 48)])
    frames = rng.randrange(3, 12)
    base = indexed_picture(rng, width, height, 256)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette(rng, 256))
    movie, index, offset = [], b"", 4
    for f in range(frames):
        for _ in range(rng.randrange(1, 6)):
            y, x = rng.randrange(height), rng.randrange(width)
            base[y][x] = rng.randrange(256)
        frame = b"".join(bytes(r) for r in reversed(base))
        movie.append(chunk(b"00db", frame))
        index += b"00db" + struct.pack("<III", 0x10, offset, len(frame))
        offset += 8 + len(frame)
    size = width * height
    avih = struct.pack("<IIIIIIIIII4I", 66666, size * 15, 0, 0x10, frames, 0, 1, size, width, height, 0, 0, 0, 0)
    strh = (b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, 15, 0, frames, size,
                                            0xFFFFFFFF, 0, 0, 0, width, height))
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, size, 0, 0, 256, 0) + table
    strl = chunk(b"LIST", b"strl" + chunk(b"strh", strh) + chunk(b"strf", strf))
    hdrl = chunk(b"LIST", b"hdrl" + chunk(b"avih", avih) + strl)
    return riff(b"AVI ", [hdrl, chunk(b"LIST", b"movi" + b"".join(movie)), chunk(b"idx1", index)])


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def midi_track(rng, channel, name):
    events = b"\0\xff\x03" + vlq(len(name)) + name
    if channel == 0:
        events += b"\0\xff\x51\x03" + struct.pack(">I", rng.randrange(300000, 900000))[1:]
        events += b"\0\xff\x58\x04\x04\x02\x18\x08"
    events += b"\0" + bytes((0xC0 | channel, rng.randrange(128)))
    note = rng.randrange(40, 80)
    for _ in range(rng.randrange(20, 300)):
        note = max(20, min(108, note + rng.randrange(-5, 6)))
        velocity = rng.randrange(40, 120)
        events += vlq(rng.choice([0, 0, 24, 48, 96])) + bytes((0x90 | channel, note, velocity))
        events += vlq(rng.choice([24, 48, 96, 192])) + bytes((0x80 | channel, note, 64))
    return b"MTrk" + struct.pack(">I", len(events) + 4) + events + b"\0\xff\x2f\0"


def midi_file(rng):
    tracks = rng.randrange(1, 5)
    fmt = 0 if tracks == 1 else 1
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, rng.choice([96, 120, 192, 480]))
    return out + b"".join(midi_track(rng, t, b"Track %d" % t) for t in range(tracks))


def rmid_file(rng):
    return riff(b"RMID", [chunk(b"data", midi_file(rng))])


# --- archives -----------------------------------------------------------------

def dos_name(rng, extension):
    return "".join(rng.choice("ABCDEFGHIJKLMNOPRSTUVW0123456789") for _ in range(rng.randrange(3, 9))) + extension


def era_payloads(rng, count):
    makers = [dos_text("cp437", ["en"]), code_page_text("cp1252", ["de", "fr", "en"]), ini_file,
              bmp_file(8), wav_file(8)]
    return [(dos_name(rng, rng.choice([".TXT", ".INI", ".BMP", ".WAV", ".DOC"])),
             rng.choice(makers)(rng)) for _ in range(count)]


def zip_era(rng):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data in era_payloads(rng, rng.randrange(1, 5)):
            info = zipfile.ZipInfo(name, (1997, rng.randrange(1, 13), rng.randrange(1, 29), 12, 0, 0))
            info.compress_type = rng.choice([zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED])
            info.create_system = 0
            z.writestr(info, data)
    return buffer.getvalue()


def cab_file(rng):
    files = era_payloads(rng, rng.randrange(1, 5))
    compress = rng.random() < 0.5  # MSZIP, else stored
    stream = b"".join(d for _, d in files)
    blocks = []
    for i in range(0, len(stream), 32768):
        piece = stream[i:i + 32768]
        if compress:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            payload = b"CK" + c.compress(piece) + c.flush()
        else:
            payload = piece
        blocks.append(struct.pack("<IHH", 0, len(payload), len(piece)) + payload)
    entries, offset = b"", 0
    for name, data in files:
        entries += struct.pack("<IIHHHH", len(data), offset, 0, 0x2A21, 0x6000, 0x20) + name.encode() + b"\0"
        offset += len(data)
    header_size, folder_size = 36, 8
    files_at = header_size + folder_size
    data_at = files_at + len(entries)
    total = data_at + sum(len(b) for b in blocks)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_at, 0, 3, 1, 1, len(files), 0,
                                   rng.randrange(1 << 16), 0)
    folder = struct.pack("<IHH", data_at, len(blocks), 1 if compress else 0)
    return header + folder + entries + b"".join(blocks)


# --- programs -----------------------------------------------------------------

def x86_code(rng, size, sixteen=False):
    out = bytearray()
    while len(out) < size:
        out += b"\x55\x8b\xec" + (bytes((0x83, 0xEC, rng.randrange(4, 64, 4))) if rng.random() < 0.7 else b"")
        for _ in range(rng.randrange(4, 40)):
            choice = rng.randrange(14)
            disp = rng.randrange(4, 64, 4)
            if sixteen:
                out += [lambda: bytes((0xB4, rng.choice([9, 0x3D, 0x3F, 0x40, 0x4C]))) + b"\xcd\x21",
                        lambda: b"\xba" + struct.pack("<H", rng.randrange(0x100, 0x2000)),
                        lambda: b"\xb8" + struct.pack("<H", rng.randrange(1 << 16)),
                        lambda: b"\x8e\xd8", lambda: bytes((0x50 + rng.randrange(8),)),
                        lambda: bytes((0x58 + rng.randrange(8),)),
                        lambda: b"\xe8" + struct.pack("<h", rng.randrange(-3000, 3000)),
                        lambda: bytes((0x3C, rng.randrange(128), rng.choice([0x74, 0x75, 0x72]), rng.randrange(2, 40))),
                        lambda: bytes((0x8B, 0x46, disp)), lambda: bytes((0x89, 0x46, 256 - disp)),
                        lambda: b"\xcd\x10", lambda: b"\x33\xc0", lambda: b"\xeb" + bytes((rng.randrange(2, 60),)),
                        lambda: bytes((0x8A, 0x07, 0x47))][choice]()
            else:
                out += [lambda: bytes((0x8B, 0x45, disp)), lambda: bytes((0x89, 0x45, 256 - disp)),
                        lambda: bytes((0x6A, rng.randrange(16))), lambda: bytes((0x50 + rng.randrange(8),)),
                        lambda: b"\xe8" + struct.pack("<i", rng.randrange(-40000, 40000)),
                        lambda: bytes((0x83, 0xC4, rng.randrange(4, 32, 4))), lambda: b"\x85\xc0",
                        lambda: bytes((rng.choice([0x74, 0x75, 0x7C, 0xEB]), rng.randrange(2, 60))),
                        lambda: b"\xff\x15" + struct.pack("<I", 0x402000 + 4 * rng.randrange(64)),
                        lambda: b"\xb8" + struct.pack("<I", rng.choice([0, 1, rng.randrange(1 << 16)])),
                        lambda: b"\x33\xc0", lambda: bytes((0x8D, 0x45, 256 - disp)),
                        lambda: bytes((0x8B, 0x4D, disp)), lambda: b"\x68" + struct.pack("<I", 0x403000 + rng.randrange(4096))][choice]()
        out += b"\x8b\xe5\x5d" if rng.random() < 0.5 else b"\xc9"
        out += b"\xc3" if rng.random() < 0.7 else b"\xc2" + struct.pack("<H", rng.randrange(4, 20, 4))
        while len(out) % 16:
            out.append(0xCC if not sixteen else 0x90)
    return bytes(out[:size])


STUB = (b"\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x01\x4c\xcd\x21"
        b"This program cannot be run in DOS mode.\r\r\n$" + bytes(7))
IMPORTS = [b"GetModuleHandleA", b"GetProcAddress", b"LoadLibraryA", b"ExitProcess", b"CreateFileA",
           b"ReadFile", b"WriteFile", b"CloseHandle", b"MessageBoxA", b"GetCommandLineA",
           b"RegOpenKeyExA", b"RegQueryValueExA", b"GlobalAlloc", b"GlobalFree", b"lstrlenA"]


def pe_file(dll):
    def make(rng):
        align = 0x200
        text = x86_code(rng, rng.randrange(2, 24) * align)
        names = rng.sample(IMPORTS, rng.randrange(4, len(IMPORTS)))
        rdata = bytearray(b"KERNEL32.dll\0USER32.dll\0ADVAPI32.dll\0\0")
        for n in names:
            rdata += b"\0\0" + n + b"\0" * (1 + (len(n) + 1) % 2)
        for _ in range(rng.randrange(2, 20)):
            rdata += rng.choice([b"Error", b"Cannot open file %s", b"Settings", b"Software\\Acme",
                                 b"%d bytes", b"Untitled", b"OK"]) + b"\0"
        rdata += bytes(-len(rdata) % align)
        data = bytearray()
        for _ in range(rng.randrange(1, 4) * align // 4):
            data += struct.pack("<I", rng.choice([0, 0, 0, 1, rng.randrange(256), 0x401000 + rng.randrange(1 << 14)]))
        rsrc = "\0".join(["CompanyName", "Acme Software", "FileDescription", "Writer",
                          "FileVersion", f"{rng.randrange(1, 6)}.0.{rng.randrange(999)}"]).encode("utf-16-le")
        rsrc = bytes(16) + rsrc + bytes(-(16 + len(rsrc)) % align)
        sections = [(b".text", text, 0x60000020), (b".rdata", bytes(rdata), 0x40000040),
                    (b".data", bytes(data), 0xC0000040), (b".rsrc", rsrc, 0x40000040)]
        headers_size = 0x400
        coff = struct.pack("<HHIIIHH", 0x14C, len(sections), rng.randrange(700_000_000, 1_000_000_000), 0, 0,
                           0xE0, 0x210E if dll else 0x010F)
        rva, raw, table, body = 0x1000, headers_size, b"", b""
        for name, content, flags in sections:
            table += struct.pack("<8sIIIIIIHHI", name, len(content), rva, len(content), raw, 0, 0, 0, 0, flags)
            rva += (len(content) + 0xFFF) & ~0xFFF
            raw += len(content)
            body += content
        optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 6, 0, len(text), len(body) - len(text), 0,
                               0x1000, 0x1000, 0x1000 + len(text), 0x10000000 if dll else 0x400000, 0x1000, align,
                               4, 0, 0, 0, 4, 0, 0, rva, headers_size, 0, 2, 0, 0x100000, 0x1000, 0x100000,
                               0x1000, 0, 16)
        optional += bytes(16 * 8)
        dos = struct.pack("<2sHHHHHHHHHHHHH", b"MZ", 0x90, 3, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0)
        dos += bytes(0x3C - len(dos)) + struct.pack("<I", 0x80)
        head = dos + STUB[:0x80 - len(dos)]
        head += bytes(0x80 - len(head)) + b"PE\0\0" + coff + optional + table
        return head + bytes(headers_size - len(head)) + body
    return make


def dos_program(rng):
    code = x86_code(rng, rng.randrange(1000, 20000), sixteen=True)
    messages = b"".join(m + b"\r\n$" for m in rng.sample(
        [b"Not enough memory", b"Bad command or file name", b"File not found", b"Press any key...",
         b"Copyright (C) 1991 Acme Corp.", b"Usage: TOOL [/?] file", b"Disk full"], 4))
    body = code + messages + bytes(rng.randrange(0, 400))
    relocations = [struct.pack("<HH", rng.randrange(0, len(code)), 0) for _ in range(rng.randrange(0, 30))]
    header_paragraphs = (28 + 4 * len(relocations) + 15) // 16
    size = header_paragraphs * 16 + len(body)
    header = struct.pack("<2sHHHHHHHHHHHHH", b"MZ", size % 512, (size + 511) // 512, len(relocations),
                         header_paragraphs, rng.randrange(0, 0x100), 0xFFFF, rng.randrange(0, 0x1000), 0x200, 0,
                         0, 0, 28, 0)
    header += b"".join(relocations)
    return header + bytes(header_paragraphs * 16 - len(header)) + body


# --- tables and documents ----------------------------------------------------

def dbase_table(rng):
    fields = [("NAME", "C", rng.randrange(10, 30), 0), ("CITY", "C", 20, 0), ("AMOUNT", "N", 10, 2),
              ("DATE", "D", 8, 0), ("PAID", "L", 1, 0), ("CODE", "N", 5, 0)]
    fields = fields[:rng.randrange(2, len(fields) + 1)]
    records = rng.randrange(5, 400)
    record_size = 1 + sum(f[2] for f in fields)
    header_size = 32 + 32 * len(fields) + 1
    out = struct.pack("<BBBBIHH", 0x03, rng.randrange(80, 99), rng.randrange(1, 13), rng.randrange(1, 29),
                      records, header_size, record_size) + bytes(20)
    for name, kind, length, decimals in fields:
        out += name.encode().ljust(11, b"\0") + kind.encode() + bytes(4) + bytes((length, decimals)) + bytes(14)
    out += b"\x0d"
    words = TEXTS["de"].split() + TEXTS["en"].split()
    for _ in range(records):
        out += b"*" if rng.random() < 0.03 else b" "
        for name, kind, length, decimals in fields:
            if kind == "C":
                value = " ".join(rng.sample(words, 2)).encode("cp850", errors="replace")[:length].ljust(length)
            elif kind == "N":
                number = rng.uniform(0, 10 ** (length - decimals - 2))
                value = f"{number:{length}.{decimals}f}".encode()[-length:]
            elif kind == "D":
                value = f"19{rng.randrange(80, 99)}{rng.randrange(1, 13):02}{rng.randrange(1, 29):02}".encode()
            else:
                value = rng.choice([b"T", b"F", b"?"])
            out += value
    return out + b"\x1a"


def lotus_wk1(rng):
    def record(kind, data):
        return struct.pack("<HH", kind, len(data)) + data
    cols, rows = rng.randrange(2, 10), rng.randrange(5, 200)
    out = record(0x00, struct.pack("<H", 0x0406)) + record(0x06, struct.pack("<HHHH", 0, 0, cols - 1, rows - 1))
    out += record(0x2F, b"\x01") + record(0x02, b"\0\0") + record(0x03, b"\xff\xff")
    for c in range(cols):
        out += record(0x08, struct.pack("<HB", c, rng.randrange(8, 20)))
    words = TEXTS["en"].split()
    for r in range(rows):
        for c in range(cols):
            roll = rng.random()
            if r == 0 or (c == 0 and roll < 0.8):
                text = ("'" + rng.choice(words).strip(".,?")).encode()[:15] + b"\0"
                out += record(0x0F, struct.pack("<BHH", 0xFF, c, r) + text)
            elif roll < 0.4:
                out += record(0x0D, struct.pack("<BHHh", 0xFF, c, r, rng.randrange(-999, 9999)))
            elif roll < 0.9:
                out += record(0x0E, struct.pack("<BHHd", 0x02, c, r, round(rng.uniform(0, 1e5), 2)))
    return out + record(0x01, b"")


def ole2_document(rng):
    sector = 512
    text = sentences(rng, rng.choice(["en", "de", "fr"]), rng.randrange(2000, 20000))
    unicode_text = rng.random() < 0.4
    word = struct.pack("<HHHH", 0xA5EC, 0xC1, 0x4B, 0x0409) + bytes(0x200 - 8)
    word += text.replace("\r\n", "\r").encode("utf-16-le" if unicode_text else "cp1252", errors="replace")
    table = bytes(rng.randrange(256) if rng.random() < 0.2 else 0 for _ in range(rng.randrange(4096, 9000)))
    summary = (b"\xfe\xff\0\0\x04\0\x02\0" + bytes(16) + b"\1\0\0\0" + bytes.fromhex("e0859ff2f94f6810ab9108002b27b3d9")
               + struct.pack("<I", 48) + struct.pack("<II", 64, 2) + struct.pack("<II", 2, 24) +
               struct.pack("<II", 30, 0) + b"Acme Writer 97\0\0")
    summary += bytes(4096 - len(summary))
    streams = [("WordDocument", word), ("1Table", table), ("\x05SummaryInformation", summary)]
    data_sectors = [(len(s) + sector - 1) // sector for _, s in streams]
    directory_sectors = 1
    total = 1 + directory_sectors + sum(data_sectors)  # one FAT sector
    assert total <= 128
    fat = [0xFFFFFFFF] * 128
    fat[0] = 0xFFFFFFFD
    fat[1] = 0xFFFFFFFE
    starts, next_free = [], 2
    for count in data_sectors:
        starts.append(next_free)
        for i in range(count):
            fat[next_free + i] = next_free + i + 1 if i + 1 < count else 0xFFFFFFFE
        next_free += count

    def entry(name, kind, child, right, start, size):
        encoded = (name + "\0").encode("utf-16-le")
        return (encoded.ljust(64, b"\0") + struct.pack("<HBBIII", len(encoded), kind, 1, 0xFFFFFFFF, right, child)
                + bytes(16) + struct.pack("<I", 0) + bytes(16) + struct.pack("<III", start, size, 0))
    directory = entry("Root Entry", 5, 1, 0xFFFFFFFF, 0xFFFFFFFE, 0)
    for i, (name, data) in enumerate(streams):
        directory += entry(name, 2, 0xFFFFFFFF, i + 2 if i + 1 < len(streams) else 0xFFFFFFFF, starts[i], len(data))
    directory += entry("", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0) * (4 - len(streams) - 1)
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
              bytes(6) + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0) +
              struct.pack("<I", 0) + b"\xff" * (4 * 108))
    body = header + struct.pack("<128I", *fat) + directory.ljust(sector, b"\0")
    for _, data in streams:
        body += data + bytes(-len(data) % sector)
    return body

