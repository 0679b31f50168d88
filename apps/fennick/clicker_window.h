#pragma once

#include <optional>

#include "engine/click/click_engine.h"
#include "frames/autoinput/autoinput_window.h"
#include "ui/decoded_image.h"

class CHoverBitmapButton;
class PointCapture;
class QAbstractButton;
class QComboBox;
class QLineEdit;

// Control ids of Fennick's window besides Start (1000) and Stop (1001).
namespace ClickerId {
constexpr int Interval = 1002;
constexpr int Mouse = 1003;
constexpr int Action = 1004;
constexpr int CursorMode = 1005;  // "Click where the mouse is "
constexpr int FixedMode = 1006;   // "Click on a fixed point"
constexpr int MoveToFixed = 1007;
constexpr int Count = 1009;
constexpr int Duration = 1010;
constexpr int FixedX = 1012;
constexpr int FixedY = 1014;
constexpr int Capture = 1015;  // "Start Capture"
constexpr int CountMode = 1016;
constexpr int TimeMode = 1017;
constexpr int TimeUnit = 1018;
constexpr int NoActivate = 1021;
constexpr int ViewPosition = 1023;
constexpr int CaptureHint = 1027;
}  // namespace ClickerId

// The identity Fennick gives the auto-input frame.
const AutoInputIdentity& FennickIdentity();

// Fennick's main window: how many clicks (a count, or for a time), the
// interval, button and action, where to click (at the cursor, or at a
// fixed point taken with point capture), and the click run of the Start
// command. The settings are loaded at start-up and saved by Start only.
class ClickerWindow : public AutoInputWindow {
    Q_OBJECT
  public:
    explicit ClickerWindow(QWidget* parent = nullptr);
    ~ClickerWindow() override;

    // Section Option of the settings file <-> the controls.
    void LoadClickSettings();
    void SaveClickSettings();

    // Enabling rules: the fixed-point controls follow the click-point mode,
    // the count and duration fields the count mode.
    void UpdateClickPointControls();
    void UpdateCountControls();

    // The run's parameters as the controls hold them now.
    ClickControls Controls() const;

    PointCapture* Capture() const { return capture_; }

  protected:
    void BuildBody(QVBoxLayout* body) override;
    void LoadSettings() override;
    void AfterLoad() override;
    void StartCommand() override;
    bool OnProgramCommand(int id) override;

  private:
    void RunClicks();
    void SetRunControlsEnabled(bool enabled);
    void ViewMousePosition();
    void SetClickPointRadios(bool cursor, bool fixed);
    void SetCountRadios(bool count);

    QAbstractButton* countMode_ = nullptr;
    QAbstractButton* timeMode_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLineEdit* duration_ = nullptr;
    QComboBox* timeUnit_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QComboBox* mouse_ = nullptr;
    QComboBox* action_ = nullptr;
    QAbstractButton* cursorMode_ = nullptr;
    QAbstractButton* fixedMode_ = nullptr;
    QAbstractButton* captureButton_ = nullptr;
    QLineEdit* fixedX_ = nullptr;
    QLineEdit* fixedY_ = nullptr;
    CHoverBitmapButton* viewPosition_ = nullptr;
    QAbstractButton* moveToFixed_ = nullptr;
    QAbstractButton* noActivate_ = nullptr;
    PointCapture* capture_ = nullptr;
};

// The view-position button's two pictures, "view_pos.png" and
// "view_pos_dis.png" from <program folder>/images/, each decoded once per
// process; no picture for a file that is missing or cannot be decoded.
const std::optional<DecodedImage>& ViewPositionImage();
const std::optional<DecodedImage>& ViewPositionDisabledImage();
