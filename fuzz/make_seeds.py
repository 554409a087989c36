#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_clipboard and fuzz_text into
fuzz/regressions/clipboard/ and fuzz/regressions/text/ (layouts: see the
comments at the top of fuzz_clipboard.cpp and fuzz_text.cpp)."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
KINDS = ["none", "bw1", "palette8", "gray8", "gray16", "rgb24", "grayfloat32", "cmyk32",
         "rgb48", "cielab24", "rgbx32"]
ALPHA, AREA, BIG_PALETTE = 0x01, 0x02, 0x04
# Indices into the odd dpi table of fuzz_clipboard.cpp.
DPI_0, DPI_NEG, DPI_NAN, DPI_INF, DPI_300, DPI_OVER, DPI_RAW = 0, 1, 2, 3, 10, 13, 200


def clipboard(kind, w, h, flags=0, palette=0, dpi=(DPI_300, DPI_300), area=None, raw=(),
              fill=b""):
    out = bytes([KINDS.index(kind)]) + struct.pack("<HHBBBB", w - 1, h - 1, flags, palette, *dpi)
    if flags & AREA:
        out += struct.pack("<4H", *[v & 0xFFFF for v in area])
    for d in raw:
        out += struct.pack("<d", d)
    return out + fill


def text(units, extra_break=""):
    data = extra_break + units
    return bytes([len(extra_break)]) + data.encode("utf-16-le", "surrogatepass")


CLIPBOARD = {
    "bw1-odd-width": clipboard("bw1", 9, 3, fill=bytes([0xA5, 0xFF, 0x3C, 0x81])),
    "palette8-indices-past-palette": clipboard(
        "palette8", 5, 4, ALPHA, 3, fill=bytes([0, 1, 2, 7, 200, 10, 20, 30])),
    "palette8-300-colours": clipboard("palette8", 3, 2, BIG_PALETTE, 44, fill=bytes(range(256))),
    "palette8-no-palette": clipboard("palette8", 2, 2, fill=b"\0"),
    "gray8-area-partly-outside": clipboard(
        "gray8", 4, 4, AREA, dpi=(DPI_NAN, DPI_NEG), area=(-2, -2, 1, 1), fill=bytes(range(16))),
    "rgb24-area-outside": clipboard(
        "rgb24", 3, 2, AREA, dpi=(DPI_RAW, DPI_INF), area=(500, 500, 600, 600), raw=(1e300,),
        fill=bytes(range(1, 40, 3))),
    "rgb24-area-inverted": clipboard("rgb24", 6, 3, AREA, area=(4, 2, 1, 0), fill=b"\x10\x80\xf0"),
    "rgb24-area-extremes": clipboard(
        "rgb24", 257, 2, AREA, dpi=(DPI_OVER, DPI_0), area=(0x8000, 1, 0x7FFF, 0x7FFF),
        fill=b"\x01\x02"),
    "gray16": clipboard("gray16", 3, 3, AREA, area=(1, 0, 2, 2), fill=bytes([0xFF, 0x7F, 0, 1])),
    "grayfloat32-nan-inf": clipboard(
        "grayfloat32", 4, 2, ALPHA,
        fill=struct.pack("<4f", float("nan"), float("inf"), -1.0, 0.5)),
    "cmyk32": clipboard("cmyk32", 2, 2, fill=bytes([0, 255, 128, 64, 255, 0, 0, 0])),
    "rgb48": clipboard("rgb48", 2, 1, fill=bytes(range(12))),
    "cielab24": clipboard("cielab24", 3, 1, fill=bytes([255, 0x80, 0x7F, 0, 0, 0, 128, 10, 246])),
    "rgbx32": clipboard("rgbx32", 3, 3, ALPHA | AREA, area=(2, 2, 2, 2), fill=b"\x11\x22\x33\x44"),
    "none": clipboard("none", 4, 4),
}

TEXT = {
    "line-breaks": text("Hello\r\nworld\rline\nend\r\r\n\n\n\r"),
    "surrogates-and-nul": text("a\ud800b\udc00c\U0001F600\ud83d\0after nul"),
    "western-best-fit": text("caf\u00e9 \u20ac \u2013 \u2014 \u201cq\u201d \u2026 \ufb01 "
                             "\uff21 \u01fa \u0141\u00f3d\u017a \u2212 \u3000 \u4e2d\r\n",
                             extra_break="\r\n"),
    "overlapping-break": text("ababa aba", extra_break="aba"),
    "break-with-blank": text("x \n\n y", extra_break=" \n"),
    "high-bytes": bytes([0]) + bytes(range(0x80, 0x100)) + b"\x81",
}


def main():
    for folder, seeds in (("clipboard", CLIPBOARD), ("text", TEXT)):
        out = HERE / "regressions" / folder
        out.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
