#pragma once

#include <QLineEdit>

#include <cfloat>
#include <cstdint>

// A numeric field: shows a number within a range with as many decimal places
// as the values it was given needed (never fewer than before), and steps it
// with its arrow control (CNumSpinCtrl). The class does not filter typing
// unless SetDigitsOnly is on; the windows read the text themselves.
class CNumEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CNumEdit(QWidget* parent = nullptr);
    ~CNumEdit() override;

    void SetRange(float minimum, float maximum);
    // Shows value; false (text unchanged) when it lies outside the range.
    bool SetValue(float value);
    // Adds steps × step to the number shown (0 when the text holds none),
    // clamped to the range, and shows the result.
    void StepValue(int steps);

    // Only digits may be typed (the digits-only edit style); other
    // characters typed are dropped. Text set by the program is not checked.
    void SetDigitsOnly(bool on) { digitsOnly_ = on; }

    float Minimum() const { return minimum_; }
    float Maximum() const { return maximum_; }
    float Step() const { return step_; }
    int DecimalPlaces() const { return decimalPlaces_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::uint8_t decimalPlaces_ = 0;
    float step_ = 1.0f;
    float minimum_ = -FLT_MAX;
    float maximum_ = FLT_MAX;
    bool digitsOnly_ = false;
};
