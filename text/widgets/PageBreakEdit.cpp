/*
 * Paints a dashed rule across the pane through each visible line that holds a lone form feed,
 * after the normal text painting, walking blocks from the first visible one until one starts below
 * the repainted area.
 */
#include "text/widgets/PageBreakEdit.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTextBlock>

#include <cmath>

namespace qm::text {

PageBreakEdit::PageBreakEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool PageBreakEdit::isPageBreak(const QString& line) {
    return line == QStringLiteral("\f");
}

void PageBreakEdit::paintEvent(QPaintEvent* event) {
    // Base painting first, so each rule lands over the text rather than under it.
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Disabled, QPalette::Text), 1, Qt::DashLine);
    painter.setPen(pen);
    const QPointF offset = contentOffset();
    const int bottom = event->rect().bottom();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > bottom)
            break;
        if (!block.isVisible() || !isPageBreak(block.text()))
            continue;
        // Across the whole pane, through the middle of the form feed's line.
        const qreal y = std::floor(box.center().y()) + 0.5;
        painter.drawLine(QPointF(box.left() + 2, y), QPointF(viewport()->width() - 4, y));
    }
}

} // namespace qm::text
