// Sets the start-up page: a half A4 sheet of English text in Liberation Serif,
// 12 pt at 300 dpi, 8-bit gray, as a scanner would deliver it.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

static const char* kText = R"(
<h1>Welcome to Quillmoor</h1>
<p align="justify">Quillmoor turns a picture of a printed page into text that you can edit. This page
is such a picture: it was set in an ordinary serif type and stored at three hundred dots
to the inch, as a flatbed scanner would deliver it. Press OCR, and the words you are
reading appear in the pane on the right, ready to be corrected, copied or saved.</p>
<p align="justify">To read only part of a page, drag a rectangle over it first; recognition then keeps to
that area. Fit Image shows the whole sheet at once, Fit Width fills the pane from margin
to margin, and Enlarge and Reduce step through the zoom. A page that went into the
scanner sideways is set right with Rotate, and Crop keeps only the rectangle you drew.
Undo and Redo take back the last five changes to the picture.</p>
<p align="justify">Good results begin with a clean original. Scan printed matter at three hundred dots to
the inch, keep the page flat and square to the glass, and prefer black type on a light
ground. Newsprint, faint photocopies and handwriting ask more of the engine, so read the
text through once before you rely on it.</p>
)";

int main(int argc, char** argv) {
    // Set before QGuiApplication is constructed so the platform plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // argv[1] is the output path; the exit code is 2 without it and 1 when saving fails.
    if (argc < 2)
        return 2;
    const int dpi = 300;
    // 210 mm at 300 dpi is 210 / 25.4 × 300 ≈ 2480 px, and half the 297 mm height, 148.5 mm, is ≈
    // 1754 px.
    const QSize page(2480, 1754); // half of an A4 sheet, landscape half
    // 20 / 25.4 × 300 ≈ 236.2, rounded down to 236.
    const int margin = 236;       // 20 mm

    QImage image(page, QImage::Format_Grayscale8);
    // 300 / 0.0254 ≈ 11811.02, so +0.5 and truncation give 11811 dots per metre.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);

    QFont body(QStringLiteral("Liberation Serif"));
    // 12 pt at 72 pt to the inch is 12 × 300 / 72 = 50 px.
    body.setPixelSize(12 * dpi / 72);
    body.setHintingPreference(QFont::PreferNoHinting);
    QTextDocument doc;
    doc.setDefaultFont(body);
    doc.setDocumentMargin(0);
    // The text column is 2480 − 2 × 236 = 2008 px wide.
    doc.setTextWidth(page.width() - 2 * margin);
    doc.setDefaultStyleSheet(
        QStringLiteral("h1 { font-size: 75px; font-weight: bold; margin-bottom: 40px; }"
                       "p { margin-bottom: 30px; line-height: 118%; }"));
    doc.setHtml(QString::fromUtf8(kText));

    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(margin, margin - 20);
    doc.drawContents(&p);
    p.end();
    // PNG keeps both the 8-bit gray format and the dots-per-metre density set above.
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
