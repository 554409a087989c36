"""A user's day with Quillmoor, driven from outside the process."""
import os
import shutil
import subprocess
import time
import unittest

import pyatspi

from driver import App, BIN, FocusHeard, TESTDATA, WORK, enabled, states, text_of, wait_for

STARTUP_SIZE = None  # read from the start-up picture itself


def swapped(status):
    """The status line of the same picture after a quarter turn."""
    parts = status.split()  # Height: h pixels Width: w pixels
    return f" Height: {parts[4]} pixels  Width: {parts[1]} pixels "


def startup_status():
    import subprocess
    w, h = subprocess.run(["identify", "-format", "%w %h", os.path.join(os.environ["QM_E2E_BIN"], "quillmoor.png")],
                          capture_output=True, text=True, check=True).stdout.split()
    return f" Height: {h} pixels  Width: {w} pixels "


class FileDialog:
    """The open and save dialogs: type a full name into the file name field and confirm."""

    def __init__(self, app, accept_button):
        self.app = app
        self.dialog = app.get("dialog", None, app.acc)
        self.accept_button = accept_button

    def choose(self, path):
        field = self.app.get("text", "File name:", self.dialog)
        field.queryEditableText().setTextContents(path)
        wait_for(lambda: text_of(field) == path, 5, "the file name to be typed")
        self.app.press(self.app.get("push button", self.accept_button, self.dialog))


class StartUp(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.close)
        self.app.activate()

    def test_start_up_page_is_shown_with_its_size(self):
        app = self.app
        wait_for(lambda: app.status_line() == startup_status(), 20, "the status line")
        self.assertFalse(enabled(app.button("Undo")))
        self.assertFalse(enabled(app.button("Redo")))
        self.assertEqual(app.pane_text(), "")
        app.screenshot("start-up")

    def test_ctrl_s_recognises_the_whole_page_and_line_breaks_go(self):
        app = self.app
        wait_for(lambda: app.status_line() == startup_status(), 20, "the status line")
        app.keys("ctrl+s")
        text = wait_for(lambda: app.pane_text(), 60, "recognised text")
        self.assertIn("Welcome to Quillmoor", text)
        self.assertIn("\n", text)
        app.screenshot("recognised")
        app.focus_pane()
        app.click("Remove Line Breaks")
        wait_for(lambda: "\n" not in app.pane_text(), 10, "line breaks to go")
        self.assertIn("Welcome to Quillmoor", app.pane_text())

    def test_a_dragged_rectangle_recognises_only_that_part(self):
        app = self.app
        wait_for(lambda: app.status_line() == startup_status(), 20, "the status line")
        x, y, w, h = app.picture_extents()
        # The heading sits in the upper part of the page: take the top three tenths only.
        app.drag(x + 5, y + 5, x + w - 5, y + h * 3 // 10)
        app.click("OCR")
        text = wait_for(lambda: app.pane_text(), 60, "recognised text")
        self.assertIn("Quillmoor", text)
        self.assertNotIn("Good results begin with a clean original", text.replace("\n", " "))


class Files(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.close)
        self.app.activate()
        wait_for(lambda: self.app.status_line() == startup_status(), 20, "the status line")

    def test_open_a_file_through_the_dialog(self):
        app = self.app
        app.click("Open...")
        FileDialog(app, "Open").choose(os.path.join(TESTDATA, "formats/png/pngsuite/png/basn2c08.png"))
        wait_for(lambda: app.status_line() == " Height: 32 pixels  Width: 32 pixels ", 20, "the new size")
        self.assertFalse(enabled(app.button("Undo")))

    def test_save_over_an_existing_file_after_the_question(self):
        app = self.app
        target = os.path.join(WORK, "existing.txt")
        with open(target, "w") as f:
            f.write("old content")
        app.focus_pane()
        pane = app.get("text", "Text", app.main_window())
        pane.queryEditableText().setTextContents("first line\nsecond line")
        app.click("Save Text")
        FileDialog(app, "Save").choose(target)
        question = app.alert()
        self.assertIn("OK to overwrite " + target, app.alert_text(question))
        app.answer(question, "Yes")
        def written():
            with open(target, "rb") as f:
                return f.read() == b"first line\nsecond line"
        wait_for(written, 10, "the file to be written")

    def test_a_file_that_is_no_picture_is_said_so_and_the_picture_stays(self):
        app = self.app
        notes = os.path.join(WORK, "notes.png")
        with open(notes, "w") as f:
            f.write("Shopping: bread, milk\n")
        app.click("Open...")
        FileDialog(app, "Open").choose(notes)
        box = app.alert()
        self.assertIn(f'Quillmoor cannot read "{notes}" as a picture. Not a PNG file.', app.alert_text(box))
        app.screenshot("no-picture")
        app.answer(box, "OK")
        self.assertEqual(app.status_line(), startup_status())
        self.assertFalse(enabled(app.button("Undo")))

    def test_a_missing_file_names_its_full_path(self):
        app = self.app
        app.click("Open...")
        missing = os.path.join(WORK, "no-such-page.png")
        FileDialog(app, "Open").choose(missing)
        box = app.alert()
        self.assertIn(f'Cannot open file "{missing}"', app.alert_text(box))
        app.answer(box, "OK")
        self.assertEqual(app.status_line(), startup_status())


class CommandLine(unittest.TestCase):
    def start(self, *args):
        app = App(args=args)
        self.addCleanup(app.close)
        app.activate()
        return app

    def test_a_named_file_opens_in_place_of_the_start_up_page(self):
        app = self.start(os.path.join(TESTDATA, "formats/png/pngsuite/png/basn2c08.png"))
        wait_for(lambda: app.status_line() == " Height: 32 pixels  Width: 32 pixels ", 20, "the file's size")
        self.assertFalse(enabled(app.button("Undo")))
        app.screenshot("started-with-a-file")

    def test_page_picks_a_page_of_a_multi_page_file(self):
        # Pages of 10, 10 and 20 pixels square.
        tiff = os.path.join(TESTDATA, "formats/tiff/pillow/multipage.tiff")
        app = self.start(tiff, "--page", "2")
        wait_for(lambda: app.status_line() == " Height: 20 pixels  Width: 20 pixels ", 20, "the third page")

    def test_each_further_file_gets_a_window_of_its_own(self):
        first = os.path.join(TESTDATA, "formats/png/pngsuite/png/basn2c08.png")
        second = os.path.join(TESTDATA, "formats/tiff/pillow/multipage.tiff")
        app = self.start(first, second)
        wait_for(lambda: app.status_line() == " Height: 32 pixels  Width: 32 pixels ", 20, "the first file")
        program = os.path.join(app.folder, "quillmoor")
        others = wait_for(lambda: [p for p in App.running_pids(program) if p != app.pid], 20, "a second window")
        self.assertEqual(len(others), 1)
        other = App.attach(others[0])
        self.addCleanup(other.close)
        wait_for(lambda: other.status_line() == " Height: 10 pixels  Width: 10 pixels ", 20, "the second file")

    def test_a_missing_file_is_reported_and_the_window_runs(self):
        missing = os.path.join(WORK, "gone.png")
        app = App(args=(missing,))
        self.addCleanup(app.close)
        box = app.alert(30)
        self.assertIn(f'Cannot open file "{missing}"', app.alert_text(box))
        app.answer(box, "OK")
        app.main_window()
        self.assertEqual(app.status_line(), "")

    def test_bad_arguments_are_explained_without_a_window(self):
        run = subprocess.run([os.path.join(BIN, "quillmoor"), "--page", "x", "a.png"],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 2)
        self.assertIn('--page needs a number of 0 or more, not "x"', run.stderr)



class Languages(unittest.TestCase):
    def test_german_with_english_reads_a_german_page(self):
        # A German page made here: umlauts and sharp s, which the English model alone misreads.
        page = os.path.join(WORK, "german.png")
        lines = ["Die Bäckerei öffnet früh.", "Große Grüße aus Köln.", "Schöne Äpfel für Jürgen."]
        font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        subprocess.run(["convert", "-size", "1400x420", "xc:white", "-font", font, "-pointsize", "44", "-fill", "black", "-annotate", "+80+110", lines[0], "-annotate", "+80+220", lines[1],
                        "-annotate", "+80+330", lines[2], "-units", "PixelsPerInch", "-density", "300",
                        "-type", "Grayscale", page], check=True)
        app = App(args=[page])
        self.addCleanup(app.close)
        app.activate()
        wait_for(lambda: app.status_line() == " Height: 420 pixels  Width: 1400 pixels ", 20, "the German page")
        # The picture has the focus, so the Image tab is up. The entries follow the
        # installed languages' codes: German (deu) first.
        app.tab("Home")
        app.click("Language")
        time.sleep(0.5)
        app.screenshot("language-choice")
        subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
        time.sleep(0.3)
        app.click("OCR")
        text = wait_for(lambda: app.pane_text(), 60, "recognised text")
        for line in lines:
            self.assertIn(line, text)


def clipboard():
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True).stdout


class TextPane(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.close)
        self.app.activate()
        wait_for(lambda: self.app.status_line() == startup_status(), 20, "the status line")

    def type_into_pane(self, text):
        self.app.focus_pane()
        self.app.get("text", "Text", self.app.main_window()).queryEditableText().setTextContents(text)
        wait_for(lambda: self.app.pane_text() == text, 10, "the pane's text")

    def test_ctrl_c_and_ctrl_x_copy_and_cut_in_the_pane(self):
        app = self.app
        self.type_into_pane("words to copy")
        app.keys("ctrl+a", "ctrl+c")
        wait_for(lambda: clipboard() == "words to copy", 10, "the selection on the clipboard")
        self.assertEqual(app.pane_text(), "words to copy")
        app.keys("ctrl+x")
        wait_for(lambda: app.pane_text() == "", 10, "the selection to be cut")
        self.assertEqual(clipboard(), "words to copy")

    def test_closing_with_edited_text_asks_first(self):
        app = self.app
        self.type_into_pane("not saved yet")
        app.request_close(lambda: app.find("alert"))
        question = app.alert()
        self.assertEqual(question.name, "Confirm")
        self.assertIn("Save the changes to the text before closing?", app.alert_text(question))
        app.screenshot("close-question")
        app.answer(question, "Cancel")
        self.assertIsNone(app.process.poll())
        self.assertEqual(app.pane_text(), "not saved yet")
        app.request_close(lambda: app.find("alert"))
        app.answer(app.alert(), "No")
        wait_for(lambda: app.process.poll() is not None, 10, "the application to end")
        self.assertEqual(app.process.returncode, 0)

    def test_closing_with_an_empty_pane_asks_nothing(self):
        app = self.app
        app.request_close(lambda: app.process.poll() is not None or app.find("alert"))
        wait_for(lambda: app.process.poll() is not None, 10, "the application to end")
        self.assertIsNone(app.find("alert"))


class Paste(unittest.TestCase):
    """Pictures put on the clipboard by another program."""

    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.close)
        self.app.activate()
        wait_for(lambda: self.app.status_line() == startup_status(), 20, "the status line")

    def offer(self, mime_type, data):
        """Another program owns the clipboard and offers `data` as `mime_type` until it ends."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", mime_type, "-i"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(data)
        owner.stdin.close()
        self.addCleanup(lambda: (owner.terminate(), owner.wait(10)))
        wait_for(lambda: mime_type in subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                                                     capture_output=True, text=True).stdout,
                 10, "the other program to own the clipboard")

    def test_ctrl_v_on_the_picture_pastes_picture_data(self):
        app = self.app
        with open(os.path.join(TESTDATA, "formats/png/pngsuite/png/basn2c08.png"), "rb") as f:
            self.offer("image/png", f.read())
        app.keys("ctrl+v")
        wait_for(lambda: app.status_line() == " Height: 32 pixels  Width: 32 pixels ", 20, "the pasted size")
        self.assertFalse(enabled(app.button("Undo")))
        app.screenshot("pasted")

    def test_paste_in_the_selection_menu_opens_a_copied_file(self):
        app = self.app
        page = os.path.join(TESTDATA, "formats/tiff/pillow/multipage.tiff")
        self.offer("text/uri-list", ("file://" + page + "\r\n").encode())
        with FocusHeard() as heard:
            app.click("Selection")
            time.sleep(0.5)
            subprocess.run(["xdotool", "key", "Down", "Down", "Down", "Down"], check=True)
            heard.wait_for("Paste picture")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait_for(lambda: app.status_line() == " Height: 10 pixels  Width: 10 pixels ", 20, "the copied file")

    def test_ctrl_v_in_the_text_pane_pastes_text(self):
        app = self.app
        self.offer("UTF8_STRING", b"words from elsewhere")
        app.focus_pane()
        app.keys("ctrl+v")
        wait_for(lambda: app.pane_text() == "words from elsewhere", 10, "the pasted text")
        self.assertEqual(app.status_line(), startup_status())


class PictureCommands(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.close)
        self.app.activate()
        wait_for(lambda: self.app.status_line() == startup_status(), 20, "the status line")

    def hint(self, name):
        return self.app.button(name).description

    def test_rotate_crop_undo_redo_with_their_hints(self):
        app = self.app
        app.click("Rotate ACW")
        wait_for(lambda: enabled(app.button("Undo")), 10, "Undo to be enabled")
        self.assertEqual(self.hint("Undo"), "Undo Rotate 90.00")
        # The status line shows the turned picture: height and width swapped.
        turned = swapped(startup_status())
        self.assertEqual(app.status_line(), turned)
        x, y, w, h = app.picture_extents()
        app.drag(x + w // 4, y + h // 4, x + w // 2, y + h // 2)
        app.selection_menu(1)  # Crop image to selected area
        wait_for(lambda: self.hint("Undo") == "Undo CropSel", 10, "the crop's undo entry")
        cropped = app.status_line()
        self.assertNotIn(cropped, (startup_status(), turned))
        app.click("Undo")
        wait_for(lambda: self.hint("Redo") == "Redo CropSel", 10, "the redo entry")
        self.assertEqual(self.hint("Undo"), "Undo Rotate 90.00")
        self.assertEqual(app.status_line(), turned)
        app.click("Redo")
        wait_for(lambda: self.hint("Undo") == "Undo CropSel", 10, "the crop back")
        self.assertFalse(enabled(app.button("Redo")))
        self.assertEqual(app.status_line(), cropped)

    def test_a_click_on_the_picture_keeps_the_selection(self):
        app = self.app
        x, y, w, h = app.picture_extents()
        app.drag(x + w // 4, y + h // 4, x + w // 2, y + h // 2)
        # A click elsewhere on the picture, as one that only gives it the focus.
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w * 3 // 4), str(y + h * 3 // 4),
                        "click", "1"], check=True)
        app.selection_menu(1)  # Crop image to selected area: the selection is still there
        wait_for(lambda: self.hint("Undo") == "Undo CropSel", 10, "the crop's undo entry")
        self.assertIsNone(app.find("alert"))
        self.assertNotEqual(app.status_line(), startup_status())

    def test_crop_without_a_selection_says_so(self):
        app = self.app
        app.selection_menu(1)  # Crop image to selected area
        box = app.alert()
        self.assertIn("Please select an area of the image to crop.", app.alert_text(box))
        app.answer(box, "OK")
        self.assertFalse(enabled(app.button("Undo")))


class Reading(unittest.TestCase):
    """A long page: the window stays alive while the engine reads it."""

    COPIES = 10  # of the 640 x 480 test page, one under the other

    def setUp(self):
        page = os.path.join(WORK, "long-page.png")
        source = os.path.join(TESTDATA, "ocr/tesseract-ocr-test/phototest.tif")
        subprocess.run(["convert", *([source] * self.COPIES), "-append", page], check=True)
        # One engine instance: the page takes long enough to work with it meanwhile.
        self.app = App(args=[page], env={"QUILLMOOR_OCR_THREADS": "1"})
        self.addCleanup(self.app.close)
        self.app.activate()
        wait_for(lambda: self.app.status_line() == f" Height: {480 * self.COPIES} pixels  Width: 640 pixels ",
                 20, "the long page")

    def progress_bar(self):
        return self.app.find("progress bar", "Recognition progress", self.app.main_window())

    def test_scroll_while_reading_cancel_with_esc_then_read_to_the_end(self):
        app = self.app
        pane = app.get("text", "Text", app.main_window())
        app.focus_pane()
        pane.queryEditableText().setTextContents("notes of my own")
        wait_for(lambda: app.pane_text() == "notes of my own", 10, "the pane's text")
        app.get("filler", "Picture", app.main_window()).queryComponent().grabFocus()
        app.click("Fit Width")
        scroll = wait_for(app.picture_scroll_bar, 10, "the picture's scroll bar")

        app.click("OCR")
        bar = wait_for(self.progress_bar, 20, "the progress bar")
        cancel = app.get("push button", "Cancel recognition", app.main_window())
        self.assertTrue(enabled(cancel))
        self.assertFalse(enabled(app.button("OCR")))
        self.assertFalse(states(pane).contains(pyatspi.STATE_EDITABLE))
        # The window answers meanwhile: the picture scrolls and the bar moves.
        x, y, w, h = scroll.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h - 30), "click", "1"],
                       check=True)
        wait_for(lambda: scroll.queryValue().currentValue > 0, 10, "the picture to scroll")
        wait_for(lambda: bar.queryValue().currentValue > 0, 60, "progress")
        app.screenshot("reading")
        self.assertIsNotNone(self.progress_bar(), "still reading")

        app.keys("Escape")
        wait_for(lambda: self.progress_bar() is None, 20, "the progress bar to go")
        self.assertEqual(app.pane_text(), "notes of my own")
        time.sleep(0.5)
        self.assertIsNone(app.find("alert"))
        self.assertTrue(enabled(app.button("OCR")))
        self.assertTrue(states(pane).contains(pyatspi.STATE_EDITABLE))

        app.click("OCR")
        wait_for(self.progress_bar, 20, "the progress bar again")
        wait_for(lambda: self.progress_bar() is None, 300, "the reading to end")
        text = app.pane_text()
        self.assertEqual(text.count("lazy fox"), 4 * self.COPIES)
        self.assertIsNone(app.find("alert"))


class AllPages(unittest.TestCase):
    """A scanned three-page PDF read page by page into the pane."""

    PAGES = [  # a source page and words only it has, in reading order
        ("HelloGoogle.tif", ["Hello", "Google"]),
        ("phototest.tif", ["quick", "brown", "dog"]),
        ("trainingtimes.tif", ["burn", "running", "goods"]),
    ]

    def setUp(self):
        source = os.path.join(TESTDATA, "ocr/tesseract-ocr-test")
        pages = []
        for i, (name, _) in enumerate(self.PAGES):
            page = os.path.join(WORK, f"page{i + 1}.png")
            # Trimmed with a margin: the third page is one line on a large sheet.
            subprocess.run(["convert", os.path.join(source, name), "-trim", "+repage", "-bordercolor", "white",
                            "-border", "40", "-units", "PixelsPerInch", "-density", "300", page], check=True)
            pages.append(page)
        self.pdf = os.path.join(WORK, "scanned pages.pdf")
        subprocess.run(["img2pdf", "-o", self.pdf, *pages], check=True)
        self.app = App()
        self.addCleanup(self.app.close)
        self.app.activate()
        wait_for(lambda: self.app.status_line() == startup_status(), 20, "the status line")

    def test_every_page_is_read_in_order_with_visible_page_breaks(self):
        app = self.app
        app.click("Open...")
        FileDialog(app, "Open").choose(self.pdf)
        wait_for(lambda: app.status_line() != startup_status(), 20, "the first page")
        shown = app.status_line()
        app.tab("Home")  # the picture's focus brought its own tab forward
        app.click("Recognize all pages")
        def all_read():
            text = app.pane_text()
            return text if text.count("\f") == 2 else None
        text = wait_for(all_read, 120, "the text of all pages")
        pages = text.split("\f")
        for (name, words), page in zip(self.PAGES, pages):
            for word in words:
                self.assertIn(word, page, name)
        self.assertEqual(app.status_line(), shown, "the view keeps the first page")
        self.assertIsNone(app.find("alert"))
        self.assertTrue(enabled(app.button("Recognize all pages")))
        app.screenshot("all-pages")

        target = os.path.join(WORK, "searchable.pdf")
        app.click("Save as searchable PDF")
        FileDialog(app, "Save").choose(target)
        wait_for(lambda: os.path.exists(target), 120, "the PDF to be written")
        subprocess.run(["qpdf", "--check", target], check=True, capture_output=True)
        layer = subprocess.run(["pdftotext", target, "-"], capture_output=True, text=True, check=True).stdout
        pdf_pages = [p for p in layer.split("\f") if p.strip()]
        self.assertEqual(len(pdf_pages), len(self.PAGES))
        for page, pdf_page in zip(pages, pdf_pages):
            self.assertEqual(pdf_page.split(), page.split())
        self.assertEqual(app.pane_text(), text, "the pane keeps its text")


    def test_the_page_picked_in_the_open_dialog_is_the_one_shown(self):
        app = self.app
        app.click("Open...")
        dialog = FileDialog(app, "Open")
        app.get("text", "File name:", dialog.dialog).queryComponent().grabFocus()
        # Typed as a person types it: the preview follows the typed name.
        subprocess.run(["xdotool", "type", "--delay", "5", self.pdf], check=True)
        strip = app.get("list", "Pages", dialog.dialog)
        wait_for(lambda: app.find("list item", "Page 3", strip), 20, "the page strip")
        # The first click may only close the name field's completion list.
        for _ in range(2):
            app.press(app.find("list item", "Page 3", strip))
            time.sleep(0.8)
        app.press(app.get("push button", "Open", dialog.dialog))
        width, height = subprocess.run(["identify", "-format", "%w %h", os.path.join(WORK, "page3.png")],
                                       capture_output=True, text=True, check=True).stdout.split()
        wait_for(lambda: app.status_line() == f" Height: {height} pixels  Width: {width} pixels ", 20,
                 "the third page")
        app.keys("ctrl+s")
        text = wait_for(lambda: app.pane_text(), 60, "recognised text")
        for word in self.PAGES[2][1]:
            self.assertIn(word, text)


class BrokenInstall(unittest.TestCase):
    def test_missing_plug_in_says_so_and_quits(self):
        app = App(without=("libievision.so",))
        self.addCleanup(app.close)
        box = app.alert(30)
        self.assertIn("This application requires libievision.so plugin. Please download it from our website.",
                      app.alert_text(box))
        app.answer(box, "OK")
        self.assertEqual(app.process.wait(20), 0)

    def test_a_start_up_picture_that_is_no_picture_is_said_so_and_the_window_runs(self):
        app = App(replace={"quillmoor.png": b"not a picture"})
        self.addCleanup(app.close)
        box = app.alert(30)
        expected = os.path.join(app.folder, "quillmoor.png")
        self.assertIn(f'Quillmoor cannot read "{expected}" as a picture. Not a PNG file.', app.alert_text(box))
        app.answer(box, "OK")
        app.main_window()
        self.assertEqual(app.status_line(), "")
        self.assertIsNone(app.process.poll())

    def test_missing_start_up_picture_is_reported_and_the_window_still_runs(self):
        app = App(without=("quillmoor.png",))
        self.addCleanup(app.close)
        box = app.alert(30)
        expected = os.path.join(app.folder, "quillmoor.png")
        self.assertIn(f'Cannot open file "{expected}". No such file or directory.', app.alert_text(box))
        app.answer(box, "OK")
        app.main_window()
        self.assertEqual(app.status_line(), "")
        self.assertIsNone(app.process.poll())


if __name__ == "__main__":
    unittest.main()
