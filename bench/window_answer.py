"""How soon the window answers once OCR is pressed, and while it reads.

Run by bench/window_answer_bench.sh inside the end-to-end set-up (private X
server and accessibility bus). A long page (copies of the 640 x 480 test page
one under the other) is opened; each repeat presses OCR (Ctrl+S, as a user
does) and measures, from the key press:

- answer: until the window shows its progress bar and answers over the
  accessibility bus (a window that read on its own thread of events would
  answer only when the reading ends);
- scroll: a click on the picture's scroll bar while it reads, until the
  picture has moved;
- query: the slowest of the accessibility queries made while it reads (each
  one is served by the window's own thread);
- reading: until the progress bar goes and the text is in the pane.

Prints a Markdown report.
"""
import os
import statistics
import subprocess
import sys
import time

import pyatspi

from driver import App, TESTDATA, WORK, wait_for


def one_run(app, copies, scroll):
    bar = lambda: app.find("progress bar", "Recognition progress", app.main_window())
    # Back to the top, so each run's scroll click moves the picture.
    scroll.queryValue().currentValue = 0
    wait_for(lambda: scroll.queryValue().currentValue == 0, 10, "the picture back at the top", step=0.002)
    wid = app.window_id()
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    # Away from the scroll bar: a synchronous move to where the pointer already is never ends.
    subprocess.run(["xdotool", "mousemove", "--sync", "5", "5"], check=True)
    start = time.monotonic()
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"], check=True)
    wait_for(lambda: bar() is not None, 60, "the progress bar", step=0.001)
    answer = time.monotonic() - start

    x, y, w, h = scroll.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h - 30), "click", "1"],
                   check=True)
    wait_for(lambda: scroll.queryValue().currentValue > 0, 30, "the picture to scroll", step=0.001)
    scrolled = time.monotonic() - clicked
    if bar() is None:
        sys.exit("the reading ended before the window was tried: make the page longer")

    slowest = 0.0
    while True:
        t = time.monotonic()
        still = bar() is not None
        slowest = max(slowest, time.monotonic() - t)
        if not still:
            break
        time.sleep(0.02)
    reading = time.monotonic() - start
    text = app.pane_text()
    if text.count("lazy fox") != 4 * copies:
        sys.exit(f"the pane holds {text.count('lazy fox')} of {4 * copies} lines with 'lazy fox'")
    return answer, scrolled, slowest, reading


def main():
    copies, repeats, instances = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    page = os.path.join(WORK, "long-page.png")
    source = os.path.join(TESTDATA, "ocr/tesseract-ocr-test/phototest.tif")
    subprocess.run(["convert", *([source] * copies), "-append", page], check=True)
    env = {} if instances == "default" else {"QUILLMOOR_OCR_THREADS": instances}
    app = App(args=[page], env=env)
    try:
        app.activate()
        wait_for(lambda: app.status_line() == f" Height: {480 * copies} pixels  Width: 640 pixels ",
                 30, "the long page")
        app.get("filler", "Picture", app.main_window()).queryComponent().grabFocus()
        app.click("Fit Width")
        scroll = wait_for(app.picture_scroll_bar, 10, "the picture's scroll bar")
        # A first reading, not counted: the recognizer's pool settles in.
        one_run(app, copies, scroll)
        runs = [one_run(app, copies, scroll) for _ in range(repeats)]
    finally:
        app.close()

    med = lambda i: statistics.median(r[i] for r in runs)
    worst = lambda i: max(r[i] for r in runs)
    load = os.getloadavg()[0]
    print(f"A page of {640} x {480 * copies} pixels ({copies} copies of phototest), "
          f"engine instances: {instances}; {os.cpu_count()} cores; {repeats} presses of OCR "
          f"(Ctrl+S) after one not counted. Load average (1 min) {load:.1f} after.\n")
    print("| from the press of OCR | median (ms) | worst (ms) |")
    print("|---|---:|---:|")
    print(f"| until the progress bar shows and the window answers | {med(0) * 1000:.0f} | {worst(0) * 1000:.0f} |")
    print(f"| a click on the scroll bar while it reads, until the picture moved | {med(1) * 1000:.0f} | {worst(1) * 1000:.0f} |")
    print(f"| slowest query to the window while it reads | {med(2) * 1000:.0f} | {worst(2) * 1000:.0f} |")
    print(f"| until the reading ends and the text is in the pane | {med(3) * 1000:.0f} | {worst(3) * 1000:.0f} |")
    print()
    print(f"The window answers {med(0) * 1000:.0f} ms after the press, "
          f"{med(0) / med(3) * 100:.1f} % of the {med(3):.2f} s a window that waited for the engine "
          f"would stay frozen.")


if __name__ == "__main__":
    main()
