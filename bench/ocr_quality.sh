#!/usr/bin/env bash
# Recognition quality on hard pages: `quillmoor-cli ocr` against the
# `tesseract` command (default settings and model), the command on one thread
# with the model the plug-in uses, and `ocrmypdf --rotate-pages --deskew
# --clean` (its --sidecar text), all in the same run. The hard pages are made
# by bench/ocr_pages.py from known text; the clean pages are those of
# ../shared/testdata/ocr.
#
#   bench/ocr_quality.sh [BUILD_DIR] [--smoke]
#
# With QM_OCR_BEFORE=/path/to/an/older/quillmoor-cli that build is measured
# too (clean pages: did the change make any page worse or slower?). OCRmyPDF
# reads the clean pages only with QM_OCRMYPDF_CLEAN=1 (it is slow).
# --smoke: a few short pages, our command only, no peers; checks that the
# benchmark runs (the test command uses it). Prints a Markdown report.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SMOKE=0
[ "${2:-}" = "--smoke" ] && SMOKE=1
CLI="$BUILD_DIR/bin/quillmoor-cli"
DATA="$(cd ../shared/testdata/ocr && pwd)"
SHIPPED_MODEL="$BUILD_DIR/bin/tessdata"
SYSTEM_MODEL=/usr/share/tesseract-ocr/5/tessdata
[ -x "$CLI" ] || { echo "build $CLI first" >&2; exit 1; }
[ -f "$SHIPPED_MODEL/eng.traineddata" ] || SHIPPED_MODEL=$SYSTEM_MODEL
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if [ "$SMOKE" = 1 ]; then
  python3 bench/ocr_pages.py "$WORK/pages" --small
else
  python3 bench/ocr_pages.py "$WORK/pages"
  for t in tesseract ocrmypdf unpaper; do
    command -v $t >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
fi

exec python3 - "$CLI" "$WORK" "$DATA" "$SHIPPED_MODEL" "$SYSTEM_MODEL" "$SMOKE" <<'PY'
import os, resource, subprocess, sys, time

cli, work, data, shipped, system, smoke = sys.argv[1:7]
smoke = smoke == '1'
pages_dir = os.path.join(work, 'pages')

sys.path.insert(0, 'bench')
from textmetrics import collapse, edits  # noqa: E402

def run(cmd, env=None, out_file=None):
    e = dict(os.environ)
    e.update(env or {})
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    p = subprocess.run(cmd, capture_output=True, env=e)
    wall = time.perf_counter() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    run.cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    run.failed_with = p.stderr.decode(errors='replace') if p.returncode != 0 else ''
    if p.returncode != 0:
        sys.stderr.write(f'{cmd[0]} failed on {cmd}: {p.stderr.decode(errors="replace")[-400:]}\n')
        return wall, ''
    if out_file:
        try:
            return wall, open(out_file, encoding='utf-8', errors='replace').read()
        except OSError:
            return wall, ''
    return wall, p.stdout.decode('utf-8', 'replace')

def model_dir(lang):
    return shipped if lang == 'eng' else system

def ocrmypdf(img, lang):
    side = os.path.join(work, 'side.txt')
    cmd = ['ocrmypdf', '-q', '--rotate-pages', '--deskew', '--clean', '-l', lang, '--sidecar', side]
    wall, text = run(cmd + [img, os.path.join(work, 'out.pdf')], out_file=side)
    if run.failed_with and 'DpiError' in run.failed_with:
        # It reads no resolution from some files (JPEGs with JFIF density
        # among them): then it is told 300 dpi, as our plug-in assumes.
        w2, text = run(cmd + ['--image-dpi', '300', img, os.path.join(work, 'out.pdf')], out_file=side)
        wall += w2
    return wall, text

peers = [
    ('quillmoor-cli ocr', lambda img, lang: run([cli, 'ocr', img] + ([] if lang == 'eng' else ['--lang', lang]))),
]
before = os.environ.get('QM_OCR_BEFORE')
if before and not smoke:
    # An earlier build of ours, to see what the change did to clean pages.
    # (It reads English only, as the application did.)
    peers.append(('quillmoor before', lambda img, lang: run([before, 'ocr', img])))
if not smoke:
    peers += [
        ('tesseract', lambda img, lang: run(['tesseract', img, '-', '-l', lang])),
        ('tesseract, 1 thread, same model', lambda img, lang: run(
            ['tesseract', '--tessdata-dir', model_dir(lang), img, '-', '-l', lang], {'OMP_THREAD_LIMIT': '1'})),
        ('ocrmypdf --rotate-pages --deskew --clean', ocrmypdf),
    ]

def read_manifest(folder, has_category):
    rows = []
    with open(os.path.join(folder, 'manifest.tsv'), encoding='utf-8') as f:
        next(f)
        for line in f:
            c = line.rstrip('\n').split('\t')
            if has_category:
                rows.append((os.path.join(folder, c[0]), os.path.join(folder, c[1]), c[2], c[3]))
            else:
                rows.append((os.path.join(folder, c[0]), os.path.join(folder, c[1]), 'clean', 'eng'))
    return rows

# OCRmyPDF takes minutes a page on a busy two-core machine: on the clean pages
# only when asked (QM_OCRMYPDF_CLEAN=1).
peer_on_clean = os.environ.get('QM_OCRMYPDF_CLEAN') == '1'
hard = read_manifest(pages_dir, True)
clean = [] if smoke else read_manifest(data, False)

results = {}  # (page, peer) -> (edits, length, wall seconds, CPU seconds)
for image, transcript, category, lang in hard + clean:
    ref = open(transcript, encoding='utf-8').read()
    for name, fn in peers:
        if category == 'clean' and name.startswith('ocrmypdf') and not peer_on_clean:
            continue
        if os.path.exists(os.path.join(work, 'side.txt')):
            os.remove(os.path.join(work, 'side.txt'))
        wall, out = fn(image, lang)
        e, n = edits(ref, out)
        results[(image, name)] = (e, n, wall, run.cpu)
        sys.stderr.write(f'{os.path.basename(image)}\t{name}\t{e}/{n}\t{wall:.2f}s\n')

names = [p[0] for p in peers]

def table(title, groups):
    print(f'### {title}\n')
    print('| pages | ' + ' | '.join(f'CER {n}' for n in names) + ' | ' + ' | '.join(f'time {n} (s)' for n in names)
          + ' | ' + ' | '.join(f'CPU {n} (s)' for n in names) + ' |')
    print('|---|' + '---:|' * (3 * len(names)))
    for label, imgs in groups:
        cells, times, cpus = [], [], []
        for n in names:
            if any((i, n) not in results for i in imgs):
                cells.append('-'), times.append('-'), cpus.append('-')
                continue
            e = sum(results[(i, n)][0] for i in imgs)
            l = sum(results[(i, n)][1] for i in imgs)
            cells.append(f'{e / l:.4f}' if l else '-')
            times.append(f'{sum(results[(i, n)][2] for i in imgs):.2f}')
            cpus.append(f'{sum(results[(i, n)][3] for i in imgs):.2f}')
        print(f'| {label} | ' + ' | '.join(cells) + ' | ' + ' | '.join(times) + ' | ' + ' | '.join(cpus) + ' |')
    print()

cats = []
for image, _, category, _ in hard:
    if category not in [c for c, _ in cats]:
        cats.append((category, []))
    dict(cats)[category].append(image)
hard_imgs = [h[0] for h in hard]
table('Hard pages, by category (CER over the category\'s characters)',
      cats + [('**all hard pages**', hard_imgs)])
if clean:
    table('Clean pages (../shared/testdata/ocr), page by page',
          [(os.path.relpath(i, data), [i]) for i, _, _, _ in clean] + [('**all clean pages**', [c[0] for c in clean])])
    ours = names[0]
    worse = [os.path.relpath(i, data) for i, _, _, _ in clean
             if results[(i, ours)][0] > results[(i, 'tesseract, 1 thread, same model')][0]]
    print(f'Clean pages where {ours} makes more errors than the command on one thread with the same model: '
          f'{", ".join(worse) if worse else "none"}.')
    if 'quillmoor before' in names:
        worse = [os.path.relpath(i, data) for i, _, _, _ in clean
                 if results[(i, ours)][0] > results[(i, 'quillmoor before')][0]]
        print(f'\nClean pages where {ours} makes more errors than before: {", ".join(worse) if worse else "none"}.')
        for col, k in (('wall', 2), ('CPU', 3)):
            a = sum(results[(i, ours)][k] for i, _, _, _ in clean)
            b = sum(results[(i, 'quillmoor before')][k] for i, _, _, _ in clean)
            print(f'Clean pages, {col} time against before: {a:.2f} s / {b:.2f} s = {a / b:.3f}.')
if smoke:
    total_e = sum(results[(i, names[0])][0] for i in hard_imgs)
    total_n = sum(results[(i, names[0])][1] for i in hard_imgs)
    print(f'smoke: {len(hard_imgs)} pages read, CER {total_e / total_n:.4f}')
    if total_n == 0 or total_e / total_n > 0.5:
        sys.exit(1)
PY
