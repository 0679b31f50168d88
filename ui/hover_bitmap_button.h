#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>

#include <optional>

#include "ui/decoded_image.h"

class QImage;

// A button that shows a picture (a DecodedImage) centred on a plain
// background, which changes colour while the mouse rests on it. A pressed
// button shows its picture one pixel right and down. The owner shows a
// different picture (for instance a disabled one) by setting it again.
class CHoverBitmapButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CHoverBitmapButton(QWidget* parent = nullptr);
    ~CHoverBitmapButton() override;

    void SetPicture(const DecodedImage& picture);
    void ClearPicture();
    bool HasPicture() const { return picture_.has_value(); }
    void SetBackgroundColors(const QColor& normal, const QColor& hover);

    bool IsHovering() const { return hovering_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void OnHover();

    std::optional<DecodedImage> picture_;
    QColor normal_{255, 255, 255};
    QColor hover_{255, 255, 255};
    QTimer hoverTimer_;
    bool hovering_ = false;
    bool tracking_ = false;
};

// Lays picture over the pixels of target (RGB32) with its top-left corner at
// (x, y), clipped to target: each channel becomes
// background × (255 − alpha) / 256 + the picture's premultiplied colour.
void BlendDecodedImage(QImage& target, int x, int y, const DecodedImage& picture);
