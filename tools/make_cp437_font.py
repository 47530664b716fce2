#!/usr/bin/env python3
"""Builds src/hosts/common/font_cp437.inc: the 8x16 VGA-style font of Debian's
console-setup-linux (derived from u_vga16) laid out as code page 437.

The PSF fonts there are ordered for Linux consoles, so each CP437 byte is
mapped to its Unicode code point and looked up in the fonts' unicode tables.

Usage: tools/make_cp437_font.py [--fonts DIR] [--copyright FILE] [-o OUT]
"""
import argparse
import gzip
import os
import re
import struct
import sys

# Searched in this order; the later ones fill what Lat15 lacks.
FONT_FILES = ["Lat15-VGA16", "Uni2-VGA16", "Uni1-VGA16", "Greek-VGA16", "FullGreek-VGA16"]

# What the IBM character ROM shows for the control bytes and 0x7F.
LOW_GLYPHS = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
DEL_GLYPH = 0x2302

# Same shape under another name, for code points no font file carries.
FALLBACKS = {
    0x0000: [0x0020],
    0x25BA: [0x25B6],
    0x25C4: [0x25C0],
    0x00A0: [0x0020],
}

PSF1_MAGIC = b"\x36\x04"
PSF2_MAGIC = b"\x72\xb5\x4a\x86"


def cp437_code_point(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return DEL_GLYPH
    return ord(bytes([byte]).decode("cp437"))


class PsfFont:
    def __init__(self, path):
        data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
        self.name = os.path.basename(path)
        self.glyphs = []
        self.primary = {}
        self.secondary = {}
        if data[:2] == PSF1_MAGIC:
            self._parse_psf1(data)
        elif data[:4] == PSF2_MAGIC:
            self._parse_psf2(data)
        else:
            raise ValueError(f"{path}: not a PSF font")

    def _add(self, code_point, glyph, primary):
        # A glyph's first code point is what it was drawn for; the others it
        # only stands in for (a single-line corner standing in for a double one).
        # The first glyph that claims a code point wins.
        (self.primary if primary else self.secondary).setdefault(code_point, glyph)

    def _parse_psf1(self, data):
        mode, charsize = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        self.width, self.height = 8, charsize
        self.glyphs = [data[4 + i * charsize:4 + (i + 1) * charsize] for i in range(count)]
        if not mode & 0x02:
            return
        pos = 4 + count * charsize
        for index in range(count):
            in_sequence = False
            first = True
            while True:
                (value,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True  # combining sequences: not single code points
                elif not in_sequence:
                    self._add(value, index, first)
                    first = False

    def _parse_psf2(self, data):
        (_magic, _version, header_size, flags, count, charsize, height, width) = struct.unpack_from("<8I", data)
        self.width, self.height = width, height
        self.glyphs = [data[header_size + i * charsize:header_size + (i + 1) * charsize] for i in range(count)]
        if not flags & 0x01:
            return
        pos = header_size + count * charsize
        for index in range(count):
            end = data.index(b"\xff", pos)
            entry, pos = data[pos:end], end + 1
            single = entry.split(b"\xfe")[0].decode("utf-8")
            for position, ch in enumerate(single):
                self._add(ord(ch), index, position == 0)

    def glyph(self, code_point, primary):
        index = (self.primary if primary else self.secondary).get(code_point)
        return None if index is None else self.glyphs[index]


def find_glyph(fonts, code_point):
    # A glyph drawn for the character in any file beats a stand-in.
    for candidate in [code_point] + FALLBACKS.get(code_point, []):
        for primary in (True, False):
            for font in fonts:
                glyph = font.glyph(candidate, primary)
                if glyph is not None:
                    return glyph, font.name, candidate
    return None


def licence_notice(copyright_path):
    text = gzip.open(copyright_path, "rt", encoding="utf-8").read()
    match = re.search(r"^== u_vga16\.bdf\n(.*?)(?=^== )", text, re.S | re.M)
    if not match:
        raise ValueError(f"{copyright_path}: no u_vga16 section")
    first = text.split("\n\n")[0].strip()  # the note on console fonts as a whole
    return first + "\n\nu_vga16.bdf:\n" + match.group(1).strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    parser.add_argument("--copyright", default="/usr/share/doc/console-setup-linux/copyright.fonts.gz")
    parser.add_argument("-o", "--output", default=os.path.join(os.path.dirname(__file__), "..", "src", "hosts", "common", "font_cp437.inc"))
    args = parser.parse_args()

    fonts = [PsfFont(os.path.join(args.fonts, name + ".psf.gz")) for name in FONT_FILES]
    for font in fonts:
        if (font.width, font.height) != (8, 16):
            sys.exit(f"{font.name}: {font.width}x{font.height}, want 8x16")

    rows = []
    sources = {}
    for byte in range(256):
        code_point = cp437_code_point(byte)
        found = find_glyph(fonts, code_point)
        if found is None:
            sys.exit(f"no glyph for CP437 0x{byte:02X} (U+{code_point:04X})")
        glyph, font_name, used = found
        sources[font_name] = sources.get(font_name, 0) + 1
        label = f"U+{code_point:04X}" + ("" if used == code_point else f" as U+{used:04X}")
        rows.append("    " + ", ".join(f"0x{b:02X}" for b in glyph) + f",  // {byte:02X} {label}")

    notice = licence_notice(args.copyright)
    used_files = ", ".join(f"{name} ({count})" for name, count in sources.items())
    out = []
    out.append("// Code page 437 in 8x16 cells, one byte per row, bit 7 leftmost.")
    out.append("// Generated by tools/make_cp437_font.py from Debian's console-setup-linux")
    out.append(f"// fonts: {used_files}. Do not edit by hand.")
    out.append("//")
    for line in notice.splitlines():
        out.append(("// " + line).rstrip())
    out.append("")
    out.append("constexpr unsigned char kFontCp437[256 * 16] = {")
    out.extend(rows)
    out.append("};")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print(f"wrote {args.output}: 256 glyphs from {used_files}")


if __name__ == "__main__":
    main()
