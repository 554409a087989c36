/*
 * Test doubles for the OCR command and a scoring helper. A picture document counts changes to its
 * picture, and a text pane keeps its text and counts how often it is set. A busy cursor reports
 * each switch through an optional callback, which lets cursor changes join an engine call log in
 * the order they happen. A character error rate is measured over whitespace-collapsed text.
 */
#pragma once

#include "ocr/OcrCommand.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// A picture document that counts the changes of its picture.
class WatchedDoc : public PictureDoc {
public:
    // The picture is set before the observer is added, so the initial picture does not count as a
    // change. Only notifications with the PictureChanged bit add one.
    explicit WatchedDoc(Picture p = {}) {
        setPicture(std::move(p));
        addObserver([this](Changes c) { changes += (c & PictureChanged) ? 1 : 0; });
    }
    void select(PixelRect r) { setSelection(r); }
    int changes = 0;
};

class StringPane : public text::TextPane {
public:
    QString text() const override { return text_; }
    void setText(const QString& t) override {
        text_ = t;
        // sets counts every setText call, so tests can tell an untouched pane from one that was
        // set to the same text.
        ++sets;
    }
    void selectAll() override {}
    void copySelection() override {}
    QString text_;
    int sets = 0;
};

// Reports cursor changes through a callback, so they can join a call log.
class LoggingCursor : public ocr::BusyCursor {
public:
    explicit LoggingCursor(std::function<void(const char*)> log = {}) : log_(std::move(log)) {}
    void showBusy() override {
        busy = true;
        if (log_)
            log_("cursor busy");
    }
    void showDefault() override {
        busy = false;
        if (log_)
            log_("cursor default");
    }
    bool busy = false;

private:
    std::function<void(const char*)> log_;
};

// Character error rate with white space collapsed (as the baseline counts it).
inline std::u32string collapseSpace(const QString& s) {
    std::u32string out;
    bool space = false;
    // simplified trims both ends and turns each run of whitespace into one space. The loop then
    // keeps at most one space in a row.
    for (char32_t c : s.simplified().toUcs4()) {
        const bool isSpace = c == U' ';
        if (isSpace && space)
            continue;
        space = isSpace;
        out.push_back(c);
    }
    return out;
}

// Computes the Levenshtein distance over the collapsed strings using a single row: diag holds the
// previous row's value at j-1, and up holds the value at j before it is overwritten. The distance
// is divided by the reference length, so "abc" against "abd" gives 1/3. An empty reference gives 0
// for an empty hypothesis and 1 otherwise.
inline double characterErrorRate(const QString& reference, const QString& hypothesis) {
    const std::u32string a = collapseSpace(reference), b = collapseSpace(hypothesis);
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return a.empty() ? (b.empty() ? 0.0 : 1.0) : double(row[b.size()]) / double(a.size());
}

} // namespace qm::test
