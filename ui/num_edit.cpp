#include "ui/num_edit.h"

#include <QKeyEvent>

#include <charconv>
#include <cmath>

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) {}

CNumEdit::~CNumEdit() = default;

void CNumEdit::SetRange(float minimum, float maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

namespace {

// The number at the start of text as "%f" reads it (blanks first, then the
// longest prefix that is a number, in the C locale); 0 when there is none or
// it is not a number at all (NaN).
float ReadShownNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    if (p < end && *p == '+') ++p;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(p, end, value);
    if (stop == p || error != std::errc() || std::isnan(value)) return 0.0f;
    // Beyond a float's range the reading is infinite, as "%f" gives it.
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return float(value);
}

}  // namespace

bool CNumEdit::SetValue(float value) {
    // NaN lies in no range.
    if (!(value <= maximum_ && value >= minimum_)) return false;
    // Formatting is done in the C locale whatever the desktop's, so the
    // separator is always ".".
    const QString general = QString::asprintf("%G", double(value));
    const qsizetype dot = general.indexOf(u'.');
    if (dot >= 0) {
        const qsizetype places = general.size() - dot - 1;
        if (places > decimalPlaces_) decimalPlaces_ = std::uint8_t(places);
    }
    const QString format = QString::asprintf("%%.%df", int(decimalPlaces_));
    setText(QString::asprintf(format.toLatin1().constData(), double(value)));
    selectAll();
    return true;
}

void CNumEdit::StepValue(int steps) {
    float v = ReadShownNumber(text()) + step_ * float(steps);
    if (v > maximum_)
        v = maximum_;
    else if (v < minimum_)
        v = minimum_;
    SetValue(v);
}

void CNumEdit::keyPressEvent(QKeyEvent* event) {
    if (digitsOnly_ && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            for (QChar c : typed) {
                if (c < u'0' || c > u'9') {
                    event->accept();
                    return;
                }
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
