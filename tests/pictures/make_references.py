#!/usr/bin/env python3
"""Makes suite_references.tsv, the reference decodes of the public picture suites.

Run once on a machine with ImageMagick (apt-get install imagemagick) and djpeg (package
libjpeg-turbo-progs); the tests themselves need neither:

    PELMORA_PICTURE_OUTCOMES=/tmp/outcomes.tsv build/tests/test_pictures \
        --gtest_filter=PictureSuites.EveryFileMatchesItsReference
    python3 tests/pictures/make_references.py /work/shared/testdata /tmp/outcomes.tsv \
        > tests/pictures/suite_references.tsv

The first command records what the readers do with every file (it fails until the table exists,
which does not matter). For every file the readers read, the table gets the CRC-32 of an
independent decode in this system's layout (bottom row first, the reader's channels), so the
test compares our pixels with that decode, not with our own earlier output. For every file the
readers refuse, it keeps the status text, which was reviewed by hand. Mismatches between our
decode and the reference are listed on stderr.

The references:
  JPEG   djpeg (libjpeg-turbo's own program: same IDCT and upsampling as our adapter, so the
         comparison is exact; CMYK files become RGB with the same R = C x K / 255 rule).
  PNG    ImageMagick, after removing the colour-management chunks (gAMA, cHRM, sRGB, iCCP,
         sBIT, cICP) that ImageMagick would apply and our reader ignores. 16-bit files are taken
         at 16 bits and scaled like libpng's png_set_scale_16 (round(v / 257)). Files with
         palette indices past the palette (libpng-testpngs/badpal) are decoded here in Python,
         with such indices black as in our reader (ImageMagick turns them into entry 0).
  BMP    ImageMagick. For 16- and 32-bit files ImageMagick decodes at 16 bits per sample; each
         channel is taken back to the n bits of its mask (the masks the file gives, or 5-5-5
         and 8-8-8 without bit fields) and scaled with the bitmap rule: value x 255 / (2^n - 1)
         rounded down below 8 bits, the top 8 bits from 8 bits up (ImageMagick rounds). A file
         ImageMagick refuses only for a planes field other than 1 is decoded with that field
         set to 1.
  none   Files that the readers read but no independent decoder does (ImageMagick refuses
         them) keep their size and channels without a CRC; the test checks those alone.
  TGA    The suite's own reference picture when it has one (Pillow's {mode}.png, image-rs's
         reference/*.tga.png), decoded by ImageMagick; otherwise ImageMagick with -auto-orient
         (without it ImageMagick leaves bottom-up files upside down). 15/16-bit colours are
         requantised as for BMP.
"""
import os
import subprocess
import sys
import zlib

CONVERT = "/usr/bin/convert"
COLOUR_CHUNKS = {b"gAMA", b"cHRM", b"sRGB", b"iCCP", b"sBIT", b"cICP"}
EXTENSIONS = (".bmp", ".png", ".tga", ".jpg", ".jpeg")


def crc(data):
    return "%08x" % (zlib.crc32(bytes(data)) & 0xFFFFFFFF)


def png_chunks(data):
    i = 8
    while i + 8 <= len(data):
        n = int.from_bytes(data[i:i + 4], "big")
        yield data[i + 4:i + 8], data[i + 8:i + 8 + n], data[i:i + 12 + n]
        i += 12 + n


def strip_colour_chunks(data):
    out = bytearray(data[:8])
    for kind, _, whole in png_chunks(data):
        if kind not in COLOUR_CHUNKS:
            out += whole
    return bytes(out)


def magick_rgba(data, fmt, depth=8):
    """ImageMagick's decode as rows from the top of RGBA tuples, and the size."""
    args = [CONVERT, fmt + ":-[0]", "-auto-orient", "-endian", "MSB", "-depth", str(depth)]
    size = subprocess.run(args + ["-format", "%w %h", "info:"], input=data, capture_output=True)
    pixels = subprocess.run(args + ["rgba:-"], input=data, capture_output=True)
    if pixels.returncode != 0 or not size.stdout:
        return None
    w, h = map(int, size.stdout.split()[:2])
    raw = pixels.stdout
    step = 4 * depth // 8
    if len(raw) != w * h * step:
        return None
    if depth == 16:
        # libpng's png_set_scale_16: round(v / 257).
        values = [(int.from_bytes(raw[i:i + 2], "big") * 255 + 32895) >> 16 for i in range(0, len(raw), 2)]
    else:
        values = list(raw)
    rows = [[tuple(values[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]
    return w, h, rows


def layout(rows, channels):
    """Bytes bottom row first, `channels` of each RGBA tuple (2: grey and alpha)."""
    out = bytearray()
    for row in reversed(rows):
        for p in row:
            out += bytes({1: p[0:1], 2: (p[0], p[3]), 3: p[0:3], 4: p}[channels])
    return out


def magick_rgba16(data, fmt):
    """ImageMagick's decode at 16 bits per sample, unscaled: rows from the top of RGBA tuples."""
    args = [CONVERT, fmt + ":-[0]", "-auto-orient", "-endian", "MSB", "-depth", "16"]
    size = subprocess.run(args + ["-format", "%w %h", "info:"], input=data, capture_output=True)
    pixels = subprocess.run(args + ["rgba:-"], input=data, capture_output=True)
    if pixels.returncode != 0 or not size.stdout:
        return None
    w, h = map(int, size.stdout.split()[:2])
    raw = pixels.stdout
    if len(raw) != w * h * 8:
        return None
    values = [int.from_bytes(raw[i:i + 2], "big") for i in range(0, len(raw), 2)]
    return w, h, [[tuple(values[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]


def bmp_masks(data):
    """The red, green, blue and alpha masks a 16- or 32-bit bitmap's pixels are read with."""
    u32 = lambda at: int.from_bytes(data[at:at + 4], "little")
    header, bits, compression = u32(14), int.from_bytes(data[28:30], "little"), u32(30)
    masks = [0, 0, 0, 0]
    if header in (52, 56, 108, 124):
        masks = [u32(54), u32(58), u32(62), u32(66) if header >= 56 else 0]
    elif header == 40 and compression in (3, 6):
        masks = [u32(54), u32(58), u32(62), u32(66) if compression == 6 else 0]
    if compression == 3 and header < 56:
        masks[3] = 0
    if compression not in (3, 6):
        alpha = masks[3] if header in (56, 108, 124) else 0
        masks = [0x7C00, 0x03E0, 0x001F, 0] if bits == 16 else [0xFF0000, 0xFF00, 0xFF, alpha]
    return [m & 0xFFFF if bits == 16 else m for m in masks]


def bitmap_rule(rows, masks):
    """Each 16-bit sample back to its mask's n bits, then scaled as the bitmap reader does."""
    def width(mask):
        return bin(mask).count("1")

    def q(v, n):
        if n == 0:
            return 0
        if n >= 8:
            return v >> 8
        return (v >> (16 - n)) * 255 // ((1 << n) - 1)
    widths = [width(m) for m in masks]
    return [[tuple(q(p[c], widths[c]) if c < 3 or widths[3] else p[c] >> 8 for c in range(4)) for p in row]
            for row in rows]


def five_bit(rows):
    """Back to the 5-bit values, then scaled by value x 255 / 31 rounded down."""
    def q(v):
        return (round(v * 31 / 255)) * 255 // 31
    return [[(q(p[0]), q(p[1]), q(p[2]), p[3]) for p in row] for row in rows]


def djpeg(path):
    out = subprocess.run(["djpeg", "-pnm", path], capture_output=True).stdout
    fields, i = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while out[i:i + 1].isspace():
            i += 1
        j = i
        while not out[j:j + 1].isspace():
            j += 1
        fields.append(out[i:j])
        i = j
    i += 1
    w, h = int(fields[1]), int(fields[2])
    grey = fields[0] == b"P5"
    data = out[i:]
    rows = []
    for y in range(h):
        if grey:
            rows.append([(v, v, v, 255) for v in data[y * w:(y + 1) * w]])
        else:
            rows.append([tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) + (255,) for x in range(w)])
    return w, h, rows


def png_python(data):
    """A plain PNG decode (non-interlaced palette files) with indices past the palette black."""
    ihdr = idat = plte = b""
    for kind, body, _ in png_chunks(data):
        if kind == b"IHDR":
            ihdr = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"PLTE":
            plte = body
    w, h = int.from_bytes(ihdr[0:4], "big"), int.from_bytes(ihdr[4:8], "big")
    depth, colour_type, interlace = ihdr[8], ihdr[9], ihdr[12]
    assert colour_type == 3 and interlace == 0
    raw = zlib.decompress(idat)
    stride = (w * depth + 7) // 8
    prev, pos, rows = bytearray(stride), 0, []
    for _ in range(h):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for x in range(stride):
            a = line[x - 1] if x >= 1 else 0
            b = prev[x]
            c = prev[x - 1] if x >= 1 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        row = []
        for x in range(w):
            bit = x * depth
            index = (line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
            row.append(tuple(plte[index * 3:index * 3 + 3]) + (255,) if index * 3 < len(plte) else (0, 0, 0, 255))
        rows.append(row)
        prev = line
    return w, h, rows


def tga_has_five_bit_colours(data):
    map_type, image_type, entry_bits, depth = data[1], data[2], data[7], data[16]
    mapped = image_type in (1, 9) or image_type > 12
    return (entry_bits in (15, 16)) if (mapped and map_type) else depth in (15, 16)


def tga_suite_reference(root, file):
    folder, name = os.path.split(file)
    stem = name[:-4]
    candidates = []
    if folder.endswith("pillow-common"):
        parts = stem.split("_")
        candidates.append(os.path.join(folder, parts[0] + "_" + parts[1] + ".png"))
    candidates.append(os.path.join(folder, "reference", name + ".png"))
    candidates.append(os.path.join(folder, "reference", stem + ".png"))
    for c in candidates:
        if os.path.exists(os.path.join(root, c)):
            return c
    return None


# Bitmaps whose reference is a rendering that comes with the suite, decoded by ImageMagick from
# PNG: where ImageMagick refuses the file or reads it another way that the suite also allows.
# bmpsuite leaves pixels that run-length deltas skip undefined and shows them black ("-b") as
# one right reading; ImageMagick gives them palette entry 0 and refuses the cut-off files.
# ImageMagick misreads the OS/2 2.x palette file and refuses a palette of more than 256 entries
# and compression 6 (bit fields with alpha); the suite shows them as g/pal8.bmp and, for the
# latter, the picture of q/rgba32-1.bmp with the same masks (read through ImageMagick).
# image-rs reads the alpha byte of a V5 bitmap without bit fields, ImageMagick drops it.
BMP_RENDERINGS = {
    "bmp/q/pal4rletrns.bmp": "bmp/html/pal4rletrns-b.png",
    "bmp/q/pal8rletrns.bmp": "bmp/html/pal8rletrns-b.png",
    "bmp/q/pal4rlecut.bmp": "bmp/html/pal4rlecut-b.png",
    "bmp/q/pal8rlecut.bmp": "bmp/html/pal8rlecut-b.png",
    "bmp/q/pal8os2v2.bmp": "bmp/html/pal8.png",
    "bmp/q/pal8oversizepal.bmp": "bmp/html/pal8.png",
    "bmp/q/rgba32abf.bmp": "bmp/q/rgba32-1.bmp",
    "bmp/extra-image-rs/V5_A8_R8_G8_B8_Rgb.bmp": "bmp/extra-image-rs/reference/V5_A8_R8_G8_B8_Rgb.bmp.png",
}


def reference(root, file, channels):
    """(source, width, height, crc) of the independent decode."""
    path = os.path.join(root, file)
    data = open(path, "rb").read()
    ext = file.rsplit(".", 1)[1].lower()
    if ext in ("jpg", "jpeg"):
        w, h, rows = djpeg(path)
        return "djpeg", w, h, crc(layout(rows, channels))
    if ext == "png":
        if "/badpal/" in file:
            w, h, rows = png_python(data)
            return "python-png", w, h, crc(layout(rows, channels))
        depth = 16 if data[24] == 16 else 8
        w, h, rows = magick_rgba(strip_colour_chunks(data), "png", depth)
        return "imagemagick", w, h, crc(layout(rows, channels))
    if ext == "bmp" and file in BMP_RENDERINGS:
        if BMP_RENDERINGS[file].endswith(".bmp"):
            source, w, h, c = reference(root, BMP_RENDERINGS[file], channels)
            return source + ":" + BMP_RENDERINGS[file], w, h, c
        w, h, rows = magick_rgba(open(os.path.join(root, BMP_RENDERINGS[file]), "rb").read(), "png")
        return "suite:" + BMP_RENDERINGS[file], w, h, crc(layout(rows, channels))
    if ext == "bmp":
        header = int.from_bytes(data[14:18], "little")
        bits = int.from_bytes(data[28:30], "little") if header != 12 else 0
        deep = bits in (16, 32)
        decode = (lambda d: magick_rgba16(d, "bmp")) if deep else (lambda d: magick_rgba(d, "bmp"))
        decoded = decode(data)
        source = "imagemagick"
        if decoded is None and header != 12 and int.from_bytes(data[26:28], "little") != 1:
            decoded = decode(data[:26] + b"\x01\x00" + data[28:])
            source = "imagemagick-planes-1"
        if decoded is None:
            return None
        w, h, rows = decoded
        if deep:
            rows = bitmap_rule(rows, bmp_masks(data))
            source += "-masks"
        return source, w, h, crc(layout(rows, channels))
    suite = tga_suite_reference(root, file)
    if suite:
        w, h, rows = magick_rgba(open(os.path.join(root, suite), "rb").read(), "png")
        source = "suite:" + suite
    else:
        decoded = magick_rgba(data, "tga")
        if decoded is None:
            return None
        w, h, rows = decoded
        source = "imagemagick"
    if tga_has_five_bit_colours(data):
        rows = five_bit(rows)
        source += "-5bit"
    return source, w, h, crc(layout(rows, channels))


def main():
    root, outcomes_path = sys.argv[1], sys.argv[2]
    outcomes = {}
    for line in open(outcomes_path):
        f = line.rstrip("\n").split("\t")
        outcomes[f[0]] = f
    files = sorted(
        os.path.relpath(os.path.join(d, n), root)
        for d, _, names in os.walk(root) for n in names if n.lower().endswith(EXTENSIONS))
    print("# file\texpect\twidth\theight\tchannels\tcrc32\tsource\ttext")
    for file in files:
        got = outcomes.get(file)
        if got is None:
            # Not yet in the table: seed the first outcomes run with a placeholder line.
            print(f"{file}\tunknown\t-\t-\t-\t-\t-\t-")
            continue
        _, expect, w, h, c, ours, text = got
        if expect != "read":
            print(f"{file}\t{expect}\t-\t-\t-\t-\t-\t{text}")
            continue
        ref = reference(root, file, int(c))
        if ref is None:
            print(f"{file}\tread\t{w}\t{h}\t{c}\t-\tnone\t-")
            continue
        source, rw, rh, rcrc = ref
        if (str(rw), str(rh), rcrc) != (w, h, ours):
            print(f"MISMATCH {file}: ours {w}x{h} {ours}, {source} {rw}x{rh} {rcrc}", file=sys.stderr)
        print(f"{file}\tread\t{rw}\t{rh}\t{c}\t{rcrc}\t{source}\t-")


if __name__ == "__main__":
    main()
