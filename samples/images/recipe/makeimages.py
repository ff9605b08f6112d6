"""Writes small images of every kind the signature test knows, each a valid file of its format."""
import struct, sys, zlib

def bmp(w, h):
    stride = (w * 3 + 3) & ~3
    pixels = b"".join(
        b"".join(bytes([x * 40 % 256, y * 80 % 256, 200]) for x in range(w)) + b"\0" * (stride - 3 * w)
        for y in range(h))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 54) + info + pixels

def ico(w, h, kind):
    # One 32-bit image in bitmap form: header with doubled height, pixels, AND mask.
    pixels = b"".join(bytes([0, x * 16 % 256, y * 16 % 256, 255]) for y in range(h) for x in range(w))
    mask = b"\0" * (((w + 31) // 32 * 4) * h)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    hot = (1, 32) if kind == 1 else (w // 2, h // 2)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, hot[0], hot[1], len(image), 22)
    return struct.pack("<HHH", 0, kind, 1) + entry + image

def png(w, h):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    raw = b"".join(
        b"\0" + b"".join(bytes([x * 30 % 256, y * 30 % 256, 90]) for x in range(w)) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def gif():
    # 1x1, a two-colour global table, one image: clear, index 0, end in 3-bit LZW codes.
    header = b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\xff\x00\x00\x00\x00\xff"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    return header + image + b"\x3b"

out = sys.argv[1]
for name, data in [("tiles.bmp", bmp(4, 2)), ("app.ico", ico(16, 16, 1)), ("pointer.cur", ico(16, 16, 2)),
                   ("badge.png", png(8, 8)), ("dot.gif", gif())]:
    open(out + "/" + name, "wb").write(data)
