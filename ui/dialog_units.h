#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units of a font, as dialog templates measure: a horizontal unit is
// a quarter of the average width of the letters A-Z and a-z, a vertical unit
// an eighth of the font's line height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const { return (units * baseX_ + 2) / 4; }
    int Y(int units) const { return (units * baseY_ + 4) / 8; }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

  private:
    int baseX_ = 1;
    int baseY_ = 1;
};

// The desktop's dialog font at the given size in points.
QFont DialogFontOfSize(int points);
