#pragma once

#include <QPushButton>

// A push button that shows the keyboard focus plainly: a dotted rectangle
// inside its face, in the text's colour, over whatever the desktop style
// draws (some styles mark focus with a faint tint only).
class CFocusButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CFocusButton(const QString& text, QWidget* parent = nullptr);

    // The focus rectangle: the button's rectangle less this on every side.
    static constexpr int kFocusInset = 4;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
