#include "ui/hover_bitmap_button.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

CHoverBitmapButton::CHoverBitmapButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(1);
    connect(&hoverTimer_, &QTimer::timeout, this, &CHoverBitmapButton::OnHover);
}

CHoverBitmapButton::~CHoverBitmapButton() = default;

void CHoverBitmapButton::SetPicture(const DecodedImage& picture) {
    picture_ = picture;
    update();
}

void CHoverBitmapButton::ClearPicture() {
    picture_.reset();
    update();
}

void CHoverBitmapButton::SetBackgroundColors(const QColor& normal, const QColor& hover) {
    normal_ = normal;
    hover_ = hover;
    update();
}

void BlendDecodedImage(QImage& target, int x, int y, const DecodedImage& picture) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(target.width(), x + picture.width);
    const int y1 = std::min(target.height(), y + picture.height);
    for (int ty = y0; ty < y1; ++ty) {
        QRgb* line = reinterpret_cast<QRgb*>(target.scanLine(ty));
        const std::uint8_t* src = picture.Row(ty - y);
        for (int tx = x0; tx < x1; ++tx) {
            const std::uint8_t* s = src + (tx - x) * 4;
            const unsigned keep = s[3];  // 255 − alpha
            const QRgb bg = line[tx];
            line[tx] = qRgb(int(qRed(bg) * keep / 256 + s[0]), int(qGreen(bg) * keep / 256 + s[1]),
                            int(qBlue(bg) * keep / 256 + s[2]));
        }
    }
}

void CHoverBitmapButton::paintEvent(QPaintEvent*) {
    // The background and the picture are composed in memory, then copied to
    // the button in one piece.
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(normal_);
    if (hovering_) canvas.fill(hover_);
    if (picture_ && !picture_->IsNull()) {
        QRect r = rect();
        if (isDown()) r.translate(1, 1);
        const int x = r.left() + (r.width() - picture_->width) / 2;
        const int y = r.top() + (r.height() - picture_->height) / 2;
        BlendDecodedImage(canvas, x, y, *picture_);
    }
    QPainter(this).drawImage(0, 0, canvas);
}

void CHoverBitmapButton::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        tracking_ = true;
        hoverTimer_.start();
    }
    QPushButton::mouseMoveEvent(event);
}

void CHoverBitmapButton::OnHover() {
    hovering_ = true;
    update();
}

void CHoverBitmapButton::leaveEvent(QEvent* event) {
    hoverTimer_.stop();
    // The parent repaints what lies under the button first.
    if (parentWidget()) parentWidget()->update(geometry());
    hovering_ = false;
    tracking_ = false;
    update();
    QPushButton::leaveEvent(event);
}
