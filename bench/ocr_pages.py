#!/usr/bin/env python3
"""Makes the hard pages of the recognition quality benchmark with ImageMagick.

    bench/ocr_pages.py OUT_DIR [--small]

Writes one picture per page and a manifest.tsv (picture, transcript, category,
language). Every page is rendered from a text chosen here, so its transcript is
exact; --small makes shorter pages for a quick smoke run.
"""
import os
import subprocess
import sys

EN = [
    "The committee met on Tuesday morning to review the quarterly accounts of the harbour trust.",
    "Several members asked why the repair of the northern quay had cost twice the estimate,",
    "and the treasurer explained that storms in March had damaged the foundations further.",
    "A survey of the remaining piers will be carried out before the next meeting in June.",
    "Visitors to the museum may borrow an audio guide from the desk beside the main entrance.",
    "Please return every guide before leaving; lost devices are charged at twenty pounds each.",
    "Our reading room opens at nine and closes at half past five on weekdays only.",
]
DE = [
    "Die Gemeinde lädt alle Bürger herzlich zur Versammlung im großen Saal des Rathauses ein.",
    "Auf der Tagesordnung stehen der Haushalt, die Erneuerung der Straßenbeleuchtung und",
    "die Öffnungszeiten der Bücherei, über die in den letzten Wochen viel gesprochen wurde.",
    "Anträge können bis Freitag schriftlich im Bürgerbüro abgegeben werden.",
]
FR = [
    "La bibliothèque municipale sera fermée pendant les fêtes de fin d'année.",
    "Les lecteurs pourront néanmoins rendre leurs livres dans la boîte prévue à cet effet,",
    "située à gauche de l'entrée principale, près du café où l'on sert un thé délicieux.",
    "Nous remercions chacun de sa compréhension et souhaitons à tous de très bonnes fêtes.",
]
COL_LEFT = [
    "Spring planting begins",
    "once the soil is warm",
    "enough to work by hand.",
    "Sow peas and beans in",
    "rows a foot apart.",
]
COL_RIGHT = [
    "Water young plants in",
    "the early evening so the",
    "leaves dry before night.",
    "Mulch keeps the roots",
    "cool during summer.",
]

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"


def run(*args):
    # +repage: no virtual canvas offsets; 8 bits a sample, as scanners and cameras write.
    args = list(args)
    args[-1:-1] = ["+repage", "-depth", "8"]
    subprocess.run(["convert", *args], check=True, stdout=subprocess.DEVNULL)


def render(lines, out, dpi=300, points=11, font=FONT, width=5.5, extra=()):
    """Black text on a white page, wrapped to `width` inches, with a margin, at `dpi`."""
    text = " ".join(lines)
    run("-density", str(dpi), "-units", "PixelsPerInch", "-font", font, "-pointsize", str(points),
        "-size", f"{int(width * dpi)}x", "-background", "white", "-fill", "black", f"caption:{text}",
        "-bordercolor", "white",
        "-border", str(dpi // 3), "-colorspace", "Gray", "-depth", "8", *extra, out)


def main():
    out_dir = sys.argv[1]
    small = "--small" in sys.argv[2:]
    os.makedirs(out_dir, exist_ok=True)
    en = EN[:3] if small else EN
    rows = []

    # The smoke run makes one page of a few kinds.
    smoke_pages = {"turned180.png", "skewed7.png", "photo_shadow.jpg", "fax_200x100.tif", "deu.png"}

    def page(name, lines, category, lang="eng"):
        if small and name not in smoke_pages:
            os.remove(os.path.join(out_dir, name))
            return
        with open(os.path.join(out_dir, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        rows.append((name, name + ".txt", category, lang))

    def base(path, lines=en, **kw):
        render(lines, path, **kw)
        return path

    tmp = os.path.join(out_dir, "_clean.png")
    base(tmp)
    # Quarter and half turns: ImageMagick turns clockwise.
    for degrees in (90, 180, 270):
        name = f"turned{degrees}.png"
        run(tmp, "-rotate", str(degrees), os.path.join(out_dir, name))
        page(name, en, f"turned {degrees}")
    for degrees in (-4, 7):
        name = f"skewed{degrees}.png"
        run(tmp, "-background", "white", "-rotate", str(degrees), os.path.join(out_dir, name))
        page(name, en, "skewed")

    # Phone photo: warm paper, perspective, a soft shadow band, blur, noise, JPEG.
    w, h = map(int, subprocess.run(["identify", "-format", "%w %h", tmp], check=True,
                                   capture_output=True, text=True).stdout.split())
    persp = (f"0,0 {w * 0.04:.0f},{h * 0.06:.0f}  {w},0 {w * 0.97:.0f},0  "
             f"0,{h} 0,{h}  {w},{h} {w * 0.93:.0f},{h * 0.97:.0f}")
    name = "photo_shadow.jpg"
    run(tmp, "-colorspace", "sRGB", "-type", "TrueColor", "-fill", "#e8dcc4", "-opaque", "white",
        "-virtual-pixel", "background", "-background", "#d8ccb4", "-distort", "Perspective", persp,
        "(", "-size", f"{h}x{w}", "gradient:#404040-#f0f0f0", "-rotate", "90", "-sigmoidal-contrast",
        "6x45%", ")", "-compose", "Multiply", "-composite", "-blur", "0x1.2", "-attenuate", "0.4",
        "+noise", "Gaussian", "-type", "TrueColor", "-quality", "85", os.path.join(out_dir, name))
    page(name, en, "photo with shadow")
    name = "photo_plain.jpg"
    run(tmp, "-colorspace", "sRGB", "-type", "TrueColor", "-fill", "#ebe4d6", "-opaque", "white",
        "-virtual-pixel", "background", "-background", "#ddd5c5", "-distort", "Perspective", persp,
        "-blur", "0x1", "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "85",
        os.path.join(out_dir, name))
    page(name, en, "photo")

    # Tinted, low contrast scan: dark grey-blue ink on yellowish paper.
    name = "tinted_low_contrast.png"
    run(tmp, "-colorspace", "sRGB", "-type", "TrueColor", "+level-colors", "#7a7f92,#e9dfa8", "-attenuate", "0.2",
        "+noise", "Gaussian", "-type", "TrueColor", os.path.join(out_dir, name))
    page(name, en, "tinted low contrast")

    # Fax: 200 x 100 dpi, 1 bit, speckled.
    fax = os.path.join(out_dir, "_fax.png")
    base(fax, dpi=200)
    name = "fax_200x100.tif"
    run(fax, "-resize", "100%x50%!", "-attenuate", "0.25", "+noise", "Impulse", "-threshold", "55%",
        "-type", "bilevel", "-units", "PixelsPerInch", "-density", "200x100", "-compress", "Group4",
        os.path.join(out_dir, name))
    page(name, en, "fax 200x100")
    os.remove(fax)

    # 150 dpi page: small type.
    name = "dpi150.png"
    base(os.path.join(out_dir, name), dpi=150, points=9)
    page(name, en, "150 dpi")

    # Light text on a dark ground.
    name = "light_on_dark.png"
    run(tmp, "-negate", "-fill", "#1f2d4a", "-colorspace", "sRGB", "-type", "TrueColor", "+level-colors", "#1f2d4a,#f4f4f4",
        os.path.join(out_dir, name))
    page(name, en, "light on dark")

    # Two columns side by side.
    left, right = os.path.join(out_dir, "_l.png"), os.path.join(out_dir, "_r.png")
    render(COL_LEFT, left, width=2.2)
    render(COL_RIGHT, right, width=2.2)
    name = "two_columns.png"
    run(left, right, "+append", os.path.join(out_dir, name))
    page(name, COL_LEFT + COL_RIGHT, "two columns")
    os.remove(left)
    os.remove(right)

    for lines, lang, label in ((DE, "deu", "German"), (FR, "fra", "French")):
        name = f"{lang}.png"
        base(os.path.join(out_dir, name), lines=lines[:2] if small else lines)
        page(name, lines[:2] if small else lines, label, lang)

    os.remove(tmp)
    with open(os.path.join(out_dir, "manifest.tsv"), "w", encoding="utf-8") as f:
        f.write("image\ttranscript\tcategory\tlanguage\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


if __name__ == "__main__":
    main()
