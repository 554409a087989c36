#!/usr/bin/env bash
# A many-page file in one run against one run per page: a 10-page TIFF of
# A5 pages at 300 dpi (about 150 words each, made here from known text) read
# with `quillmoor-cli ocr FILE --all-pages` (the default -j, one engine
# instance per core, and -j 1) against `quillmoor-cli ocr FILE --page I` for
# each page, one after another. Same program, model and pages; the texts must
# agree page for page. Target: --all-pages in at most 0.6 x the time.
#
#   bench/ocr_allpages_bench.sh [BUILD_DIR] [REPEATS] [--smoke]   (defaults: build, 3)
#
# --smoke: two small pages, one repeat; checks that the benchmark runs and the
# texts agree (the test command uses it). Prints a Markdown report.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
REPEATS=${2:-3}
SMOKE=0
[ "${3:-}" = "--smoke" ] && SMOKE=1
CLI="$BUILD_DIR/bin/quillmoor-cli"
[ -x "$CLI" ] || { echo "build $CLI first" >&2; exit 1; }
command -v convert >/dev/null || { echo "convert (ImageMagick) is missing" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

exec python3 - "$CLI" "$WORK" "$REPEATS" "$SMOKE" <<'PY'
import os, re, resource, statistics, subprocess, sys, time

cli, work, repeats, smoke = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == '1'
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
WORDS = ("the harbour trust met on tuesday to review quarterly accounts repair of northern quay "
         "cost twice estimate treasurer explained storms in march damaged foundations survey "
         "remaining piers carried out before next meeting june visitors museum borrow audio "
         "guide desk beside main entrance please return every lost devices charged twenty "
         "pounds reading room opens nine closes half past five weekdays only").split()

def make_page(n, words_per_page, size):
    words = [WORDS[(n * 7 + i * 11) % len(WORDS)] for i in range(words_per_page)]
    words = [w.capitalize() if i % 17 == 0 else w for i, w in enumerate(words)]
    paragraphs = [" ".join(words[i:i + 40]) for i in range(0, len(words), 40)]
    blocks = []
    for p in paragraphs:
        blocks += ["(", "-size", f"{size[0] - 400}x", f"caption:{p}", "-bordercolor", "white",
                   "-border", "0x20", ")"]
    out = os.path.join(work, f"page{n:02d}.tif")
    subprocess.run(["convert", "-density", "300", "-units", "PixelsPerInch", "-font", FONT,
                    "-pointsize", "11", "-background", "white", "-fill", "black", *blocks,
                    "-append", "-gravity", "northwest", "-extent",
                    f"{size[0]}x{size[1]}-200-250", "-monochrome", out], check=True)
    return out

if smoke:
    count, repeats, words, size = 2, 1, 20, (1000, 300)
else:
    count, words, size = 10, 150, (1748, 2480)
pages = [make_page(n, words, size) for n in range(count)]
doc = os.path.join(work, "doc.tif")
subprocess.run(["convert", *pages, "-compress", "Group4", doc], check=True)

def timed(cmds):
    """Runs the commands one after another: wall time, CPU time (user + system)
    of the children, the largest peak memory (MB) and their outputs."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    outs, peak = [], 0.0
    for cmd in cmds:
        p = subprocess.run(['/usr/bin/time', '-f', 'QM-PEAK-KB %M'] + cmd, capture_output=True)
        err = p.stderr.decode('utf-8', 'replace')
        if p.returncode != 0:
            sys.exit(f'{" ".join(cmd)} failed: {err}')
        m = re.search(r'QM-PEAK-KB (\d+)\s*$', err)
        peak = max(peak, int(m.group(1)) / 1024 if m else 0.0)
        outs.append(p.stdout.decode('utf-8'))
    wall = time.perf_counter() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, peak, outs

methods = [
    ('one run per page (`--page I`, 10 runs)' if not smoke else 'one run per page',
     [[cli, 'ocr', doc, '--page', str(i)] for i in range(count)]),
    ('`--all-pages` (default -j: one per core)', [[cli, 'ocr', doc, '--all-pages']]),
    ('`--all-pages -j 1`', [[cli, 'ocr', doc, '--all-pages', '-j', '1']]),
]
load_before = os.getloadavg()
results = {name: [] for name, _ in methods}
texts = {}
for _ in range(repeats):  # interleaved, so load on the machine hits all alike
    for name, cmds in methods:
        wall, cpu, peak, outs = timed(cmds)
        results[name].append((wall, cpu, peak))
        texts[name] = outs[0].split('\f') if len(outs) == 1 else outs
load_after = os.getloadavg()

reference = texts[methods[0][0]]
equal = min(sum(a == b for a, b in zip(t, reference)) if len(t) == len(reference) else 0
            for t in texts.values())
base = statistics.median(r[0] for r in results[methods[0][0]])
base_cpu = statistics.median(r[1] for r in results[methods[0][0]])
print(f'{count} pages of {size[0]} x {size[1]} pixels (300 dpi, black and white, ~{words} words '
      f'each) in one TIFF; {os.cpu_count()} cores; median of {repeats}. Load average (1 min) '
      f'{load_before[0]:.1f} before, {load_after[0]:.1f} after.')
print()
print('| method | wall (s) | ratio | CPU (s) | CPU ratio | peak MB |')
print('|---|---:|---:|---:|---:|---:|')
for name, _ in methods:
    w = statistics.median(r[0] for r in results[name])
    c = statistics.median(r[1] for r in results[name])
    m = max(r[2] for r in results[name])
    print(f'| {name} | {w:.2f} | {w / base:.2f} | {c:.2f} | {c / base_cpu:.2f} | {m:.0f} |')
print()
# Pages read alone may use the plug-in's pool (one page on every core), which
# reads a rare page slightly otherwise; --all-pages with -j > 1 reads each page
# on one instance.
print(f'Pages with the same text in every method: {equal} of {count}.')
if smoke and equal != count:
    sys.exit(1)
PY
