#pragma once

#include <QPlainTextEdit>

namespace qm::text {

// The text pane's editor: a line that holds a form feed alone, as recognised
// pages are separated, is drawn as a dashed rule across the pane, so a
// reader sees where a page ends. Everything else is a plain text edit.
class PageBreakEdit : public QPlainTextEdit {
public:
    explicit PageBreakEdit(QWidget* parent = nullptr);

    // Whether a line of the pane's text is a page break.
    static bool isPageBreak(const QString& line);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm::text
