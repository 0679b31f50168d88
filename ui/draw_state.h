#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

class QPainter;

// Text drawing shared by the owner-drawn controls.

// The size of the text as measured for placing it: every character counts,
// an "&" included, on one line of the painter's font.
QSize MeasurePrefixText(const QPainter& painter, const QString& text);

// Draws prefix text with its top-left corner at pos: an "&" underlines the
// next character ("&&" shows one "&"). Disabled text is drawn embossed: once
// in the 3-D highlight colour one pixel right and down, then in the 3-D shadow
// colour; otherwise in colour. The background is left as it is.
void DrawPrefixText(QPainter& painter, QPoint pos, const QString& text, bool disabled,
                    const QColor& colour);

// The colours of the embossed (disabled) look.
inline constexpr QColor kEmbossHighlight{255, 255, 255};
inline constexpr QColor kEmbossShadow{160, 160, 160};
