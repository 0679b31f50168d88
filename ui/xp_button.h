#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>

// A push button painted with a vertical colour gradient, a dark rounded
// boundary, and an inner border while the mouse rests on it (warm colours)
// or while it has the keyboard focus (cool colours). The text is centred;
// an "&" underlines the next character. Used as a plain QPushButton: its
// clicked() signal is the command.
class CXPButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CXPButton(const QString& text = QString(), QWidget* parent = nullptr);
    ~CXPButton() override;

    bool IsHovering() const { return hovering_; }

    // Pens of the boundary and of the inner borders.
    static constexpr QColor kBoundary{0, 60, 116};
    static constexpr QColor kHoverLeft{250, 196, 88};
    static constexpr QColor kHoverRight{251, 202, 106};
    static constexpr QColor kHoverTop{252, 210, 121};
    static constexpr QColor kHoverBottom{229, 151, 0};
    static constexpr QColor kFocusLeft{153, 198, 252};
    static constexpr QColor kFocusRight{162, 189, 252};
    static constexpr QColor kFocusTop{162, 201, 255};
    static constexpr QColor kFocusBottom{162, 201, 255};

    // Colour step i (0 … 63) of the gradient.
    static QColor GradientColour(int step, bool hovering, bool emphasised);

  protected:
    // The colour around the rounded boundary.
    virtual QColor BackgroundColor() const;

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void OnHover();

    QTimer hoverTimer_;  // the 1 ms hover time after the first move
    bool hovering_ = false;
    bool tracking_ = false;
    bool focusFrame_ = false;  // set on every paint
    bool emphasised_ = false;  // set on every paint
};
