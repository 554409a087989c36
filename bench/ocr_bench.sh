#!/usr/bin/env bash
# Recognition speed and accuracy of `quillmoor-cli ocr` against the `tesseract`
# command, page by page, in the same run, with the same model and the default
# page layout (psm 3). Also: start-up to a usable recognizer, and Debian's
# English model against the integer "best" model shipped beside the plug-in.
# Each page is read on the plug-in's pool (the default) and on one instance
# (QUILLMOOR_OCR_THREADS=1), with the peak memory of every command.
#
#   bench/ocr_bench.sh [BUILD_DIR] [REPEATS]     (defaults: build, 3)
#
# Prints a Markdown report (docs/performance-ocr.md holds the last one).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
REPEATS=${2:-3}
CLI="$BUILD_DIR/bin/quillmoor-cli"
DATA="$(cd ../shared/testdata/ocr && pwd)"
SYSTEM_MODEL=/usr/share/tesseract-ocr/5/tessdata
SHIPPED_MODEL="$BUILD_DIR/bin/tessdata"
[ -x "$CLI" ] || { echo "build $CLI first" >&2; exit 1; }
command -v tesseract >/dev/null || { echo "the tesseract command is missing" >&2; exit 1; }
[ -f "$SHIPPED_MODEL/eng.traineddata" ] || SHIPPED_MODEL=$SYSTEM_MODEL

exec python3 - "$CLI" "$DATA" "$SHIPPED_MODEL" "$SYSTEM_MODEL" "$REPEATS" <<'PY'
import os, re, resource, statistics, subprocess, sys, time

cli, data, shipped, system, repeats = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])

sys.path.insert(0, 'bench')
from textmetrics import cer, collapse  # noqa: E402

cpu_of = {}

def timed(cmd, env=None):
    """Wall time; the child's CPU time (user + system) goes to timed.cpu, its
    peak resident memory (MB, from /usr/bin/time) to timed.peak."""
    e = dict(os.environ)
    e.update(env or {})
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    p = subprocess.run(['/usr/bin/time', '-f', 'QM-PEAK-KB %M'] + cmd, capture_output=True, env=e)
    wall = time.perf_counter() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    timed.cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    err = p.stderr.decode('utf-8', 'replace')
    m = re.search(r'QM-PEAK-KB (\d+)\s*$', err)
    timed.peak = int(m.group(1)) / 1024 if m else float('nan')
    err = err[:m.start()] if m else err
    return wall, p.stdout.decode('utf-8', 'replace'), err, p.returncode

pages = []
with open(os.path.join(data, 'manifest.tsv')) as f:
    next(f)
    for line in f:
        cells = line.rstrip('\n').split('\t')
        pages.append((cells[0], cells[1]))

ours_cmd = lambda img: [cli, 'ocr', img, '--timings']
tess_cmd = lambda img, model: ['tesseract', '--tessdata-dir', model, img, '-']
one = {'OMP_THREAD_LIMIT': '1'}

rows, startup = [], []
for image, transcript in pages:
    path = os.path.join(data, image)
    ref = open(os.path.join(data, transcript), encoding='utf-8').read()
    t_ours, t_tess, t_tess1, c_ours, c_tess1, r_ours = [], [], [], [], [], []
    t_ours1, c_ours1, pk_ours2, pk_ours1, pk_tess1 = [], [], [], [], []
    out_ours1 = ''
    out_ours = out_tess = ''
    for _ in range(repeats):  # interleaved, so load on the machine hits all alike
        t, out_ours, err, rc = timed(ours_cmd(path))
        t_ours.append(t if rc == 0 else float('nan'))
        c_ours.append(timed.cpu)
        pk_ours2.append(timed.peak)
        stages = dict(re.findall(r'(plug-in|recognizer|picture|recognition) ([0-9.]+) ms', err))
        if rc == 0 and 'recognizer' in stages:
            startup.append(float(stages['plug-in']) + float(stages['recognizer']))
            r_ours.append(float(stages['recognition']) / 1000.0)
        t, out_tess, _, _ = timed(tess_cmd(path, shipped))
        t_tess.append(t)
        t, _, _, _ = timed(tess_cmd(path, shipped), one)
        t_tess1.append(t)
        c_tess1.append(timed.cpu)
        pk_tess1.append(timed.peak)
        t, out_ours1, _, rc = timed(ours_cmd(path), {'QUILLMOOR_OCR_THREADS': '1'})
        t_ours1.append(t if rc == 0 else float('nan'))
        c_ours1.append(timed.cpu)
        pk_ours1.append(timed.peak)
    m_ours, m_tess, m_tess1 = statistics.median(t_ours), statistics.median(t_tess), statistics.median(t_tess1)
    rows.append((image, m_ours, m_tess, m_tess1, cer(ref, out_ours), cer(ref, out_tess),
                 statistics.median(c_ours), statistics.median(c_tess1),
                 statistics.median(r_ours) if r_ours else float('nan'),
                 statistics.median(t_ours1), statistics.median(c_ours1), cer(ref, out_ours1),
                 max(pk_ours2), max(pk_ours1), max(pk_tess1), out_ours == out_ours1))

# The two models through the tesseract command (one thread, so only the model differs).
models = []
for name, folder in (("Debian's eng (tessdata_fast)", system), ('tessdata_best integer (npm @tesseract.js-data/eng, 4.0.0_best_int)', shipped)):
    total_t, errs = 0.0, []
    for image, transcript in pages:
        ref = open(os.path.join(data, transcript), encoding='utf-8').read()
        t, out, _, _ = timed(tess_cmd(os.path.join(data, image), folder), one)
        total_t += t
        errs.append(cer(ref, out))
    models.append((name, statistics.mean(errs), total_t))

print('Wall time: median of the repeats. CPU: user + system time of the process.')
print()
print('"one OCR run" is the recognition alone (hand-over to text), what each press of OCR costs')
print('in the application, where the recognizer is made once at start-up.')
print()
print('| page | quillmoor-cli ocr (s) | tesseract (s) | ratio | tesseract, 1 thread (s) | ratio | one OCR run (s) | CPU ours (s) | CPU tesseract 1 thread (s) | CER ours | CER tesseract |')
print('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|')
worst = 0.0
for image, o, t, t1, co, ct, cpo, cpt, run, *_ in rows:
    worst = max(worst, o / t)
    print(f'| {image} | {o:.3f} | {t:.3f} | {o / t:.2f} | {t1:.3f} | {o / t1:.2f} | {run:.3f} | {cpo:.3f} | {cpt:.3f} | {co:.4f} | {ct:.4f} |')
so, st, st1 = sum(r[1] for r in rows), sum(r[2] for r in rows), sum(r[3] for r in rows)
cso, cst = sum(r[6] for r in rows), sum(r[7] for r in rows)
print(f'| **all pages** | {so:.2f} | {st:.2f} | {so / st:.2f} | {st1:.2f} | {so / st1:.2f} | {sum(r[8] for r in rows):.2f} | {cso:.2f} | {cst:.2f} | '
      f'{statistics.mean(r[4] for r in rows):.4f} | {statistics.mean(r[5] for r in rows):.4f} |')
print()
print(f'Largest per-page time ratio to `tesseract`: {worst:.2f}. '
      f'Pages where our error rate is higher than the command\'s: '
      f'{sum(1 for r in rows if r[4] > r[5] + 1e-9)} of {len(rows)}.')
print()
print('Our threads: one page on one engine instance (`QUILLMOOR_OCR_THREADS=1`) and on the pool')
print('(the default: one instance per core, here 2). Peak memory: largest resident set of the')
print('process over the repeats (`/usr/bin/time`).')
print()
print('| page | ours, 2 instances (s) | ours, 1 instance (s) | tesseract, 1 thread (s) | ratio 2 inst. / tesseract 1 thr. | CPU 2 inst. (s) | CPU 1 inst. (s) | same text | peak MB 2 inst. | peak MB 1 inst. | peak MB tesseract 1 thr. | memory ratio |')
print('|---|---:|---:|---:|---:|---:|---:|:---:|---:|---:|---:|---:|')
for r in rows:
    print(f'| {r[0]} | {r[1]:.3f} | {r[9]:.3f} | {r[3]:.3f} | {r[1] / r[3]:.2f} | {r[6]:.3f} | {r[10]:.3f} | '
          f'{"yes" if r[15] else "no"} | {r[12]:.0f} | {r[13]:.0f} | {r[14]:.0f} | {r[12] / r[14]:.2f} |')
print(f'| **all pages** | {sum(r[1] for r in rows):.2f} | {sum(r[9] for r in rows):.2f} | {sum(r[3] for r in rows):.2f} | '
      f'{sum(r[1] for r in rows) / sum(r[3] for r in rows):.2f} | {sum(r[6] for r in rows):.2f} | {sum(r[10] for r in rows):.2f} | '
      f'{sum(1 for r in rows if r[15])}/{len(rows)} | {max(r[12] for r in rows):.0f} | {max(r[13] for r in rows):.0f} | '
      f'{max(r[14] for r in rows):.0f} | {max(r[12] for r in rows) / max(r[14] for r in rows):.2f} |')
print(f'\nMean CER: 2 instances {statistics.mean(r[4] for r in rows):.4f}, 1 instance '
      f'{statistics.mean(r[11] for r in rows):.4f}, tesseract {statistics.mean(r[5] for r in rows):.4f}.')

if startup:
    print(f'\nStart-up to a usable recognizer (plug-in load + recognizer creation), median of {len(startup)}: '
          f'{statistics.median(startup):.0f} ms.')
print('\n| model (tesseract command, 1 thread, all pages) | mean CER | total time (s) |')
print('|---|---:|---:|')
for name, e, t in models:
    print(f'| {name} | {e:.4f} | {t:.2f} |')
PY
