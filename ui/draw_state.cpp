#include "ui/draw_state.h"

#include <QFontMetrics>
#include <QPainter>

QSize MeasurePrefixText(const QPainter& painter, const QString& text) {
    const QFontMetrics fm(painter.font());
    return QSize(fm.horizontalAdvance(text), fm.height());
}

void DrawPrefixText(QPainter& painter, QPoint pos, const QString& text, bool disabled,
                    const QColor& colour) {
    const QFontMetrics fm(painter.font());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // Wide enough for the whole text; nothing is clipped.
    const QRect box(pos, QSize(fm.horizontalAdvance(text) + fm.maxWidth() + 2, fm.height()));
    painter.save();
    if (disabled) {
        painter.setPen(kEmbossHighlight);
        painter.drawText(box.translated(1, 1), flags, text);
        painter.setPen(kEmbossShadow);
    } else {
        painter.setPen(colour);
    }
    painter.drawText(box, flags, text);
    painter.restore();
}
