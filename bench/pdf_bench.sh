#!/usr/bin/env bash
# PDF in and out, against the tools people use for the same jobs, in the same run:
#  1. opening page 1 of a 100-page scanned PDF (`quillmoor-cli decode`) against
#     `pdftoppm -r 300` rendering that page;
#  2. making a searchable PDF of a 20-page scanned PDF (`quillmoor-cli ocr
#     --pdf`) against `ocrmypdf -j 2`, both with the model shipped beside the
#     plug-in: wall time, output size, and the character error rate of the
#     text layer (`pdftotext`) against the known text of each page.
# The pages are black-and-white A4 scans at 300 dpi made from known text.
#
#   bench/pdf_bench.sh [BUILD_DIR] [REPEATS]     (defaults: build, 3)
#
# Prints a Markdown report (docs/performance-pdf.md holds the last one).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
REPEATS=${2:-3}
CLI="$BUILD_DIR/bin/quillmoor-cli"
MODEL="$BUILD_DIR/bin/tessdata"
[ -x "$CLI" ] || { echo "build $CLI first" >&2; exit 1; }
for tool in pdftoppm pdftotext img2pdf ocrmypdf convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

exec python3 - "$CLI" "$MODEL" "$WORK" "$REPEATS" <<'PY'
import os, statistics, subprocess, sys, time

cli, model, work, repeats = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4])
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
WORDS = ("the harbour trust met on tuesday to review quarterly accounts repair of northern quay "
         "cost twice estimate treasurer explained storms in march damaged foundations survey "
         "remaining piers carried out before next meeting june visitors museum borrow audio "
         "guide desk beside main entrance please return every lost devices charged twenty "
         "pounds reading room opens nine closes half past five weekdays only").split()

def page_text(n):
    # Different text on every page, from one vocabulary: about 300 words.
    words = [WORDS[(n * 7 + i * 11) % len(WORDS)] for i in range(300)]
    words = [w.capitalize() if i % 17 == 0 else w for i, w in enumerate(words)]
    # Paragraphs of 40 words: ImageMagick's caption first measures its text
    # as one line and refuses one wider than its limit.
    return [" ".join(words[i:i + 40]) for i in range(0, len(words), 40)]

def make_pages(count):
    texts, files = [], []
    for n in range(count):
        paragraphs = page_text(n)
        out = os.path.join(work, f"page{n:03d}.tif")
        blocks = []
        for p in paragraphs:
            blocks += ["(", "-size", "2000x", f"caption:{p}", "-bordercolor", "white", "-border",
                       "0x20", ")"]
        subprocess.run(["convert", "-density", "300", "-units", "PixelsPerInch", "-font", FONT,
                        "-pointsize", "11", "-background", "white", "-fill", "black", *blocks,
                        "-append", "-gravity", "northwest", "-extent", "2480x3508-240-300",
                        "-monochrome", "-compress", "Group4", out],
                       check=True)
        texts.append(" ".join(paragraphs))
        files.append(out)
    return texts, files

def wall(argv, env=None):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=env)
        times.append(time.perf_counter() - t)
    return statistics.median(times)

sys.path.insert(0, 'bench')
from textmetrics import cer, collapse  # noqa: E402

def layer_cer(pdf, texts):
    rates = []
    for n, text in enumerate(texts):
        out = subprocess.run(["pdftotext", "-f", str(n + 1), "-l", str(n + 1), pdf, "-"],
                             check=True, capture_output=True, text=True).stdout
        rates.append(cer(text, out))
    return statistics.mean(rates)

texts, files = make_pages(20)
hundred = os.path.join(work, "hundred.pdf")
subprocess.run(["img2pdf", *(files * 5), "-o", hundred], check=True)
twenty = os.path.join(work, "twenty.pdf")
subprocess.run(["img2pdf", *files, "-o", twenty], check=True)

print("## Opening page 1 of a 100-page scanned PDF (A4, 300 dpi, CCITT G4)\n")
ours = wall([cli, "decode", hundred, os.path.join(work, "p1.pam")])
peer = wall(["pdftoppm", "-r", "300", "-f", "1", "-l", "1", "-mono", hundred,
             os.path.join(work, "p1")])
print("| | wall time (median of %d) |" % repeats)
print("|---|---|")
print(f"| `quillmoor-cli decode` (the page's own 1-bit picture) | {ours * 1000:.0f} ms |")
print(f"| `pdftoppm -r 300 -mono` (draws the page) | {peer * 1000:.0f} ms |")
print(f"| ratio | {ours / peer:.2f} x |\n")

print("## Searchable PDF of a 20-page scanned PDF\n")
# ocrmypdf's text layer comes from Tesseract's text-only PDF renderer, which
# needs the pdf.ttf of Debian's model folder beside the model.
models = os.path.join(work, "tessdata")
os.makedirs(models)
os.symlink(os.path.join(model, "eng.traineddata"), os.path.join(models, "eng.traineddata"))
system = "/usr/share/tesseract-ocr/5/tessdata"
for extra in ("pdf.ttf", "osd.traineddata", "configs"):
    if os.path.exists(os.path.join(system, extra)):
        os.symlink(os.path.join(system, extra), os.path.join(models, extra))
env = dict(os.environ, TESSDATA_PREFIX=models, OMP_THREAD_LIMIT="1")
ours_pdf = os.path.join(work, "ours.pdf")
peer_pdf = os.path.join(work, "ocrmypdf.pdf")
ours = wall([cli, "ocr", twenty, "--pdf", ours_pdf], env)
peer = wall(["ocrmypdf", "-q", "-j", "2", "--force-ocr", twenty, peer_pdf], env)
print("| | wall time (median of %d) | output size | character error rate |" % repeats)
print("|---|---|---|---|")
print(f"| `quillmoor-cli ocr --pdf` (a page per core) | {ours:.1f} s | "
      f"{os.path.getsize(ours_pdf) / 1024:.0f} KiB | {layer_cer(ours_pdf, texts) * 100:.2f} % |")
print(f"| `ocrmypdf -j 2` | {peer:.1f} s | {os.path.getsize(peer_pdf) / 1024:.0f} KiB | "
      f"{layer_cer(peer_pdf, texts) * 100:.2f} % |")
print(f"| ratio | {ours / peer:.2f} x | "
      f"{os.path.getsize(ours_pdf) / os.path.getsize(peer_pdf):.2f} x | |")
print(f"\nInput: {os.path.getsize(twenty) / 1024:.0f} KiB. Both use the model in {model}.")
PY
