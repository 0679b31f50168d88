#pragma once

#include "engine/keypress/key_settings.h"
#include "frames/autoinput/autoinput_window.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class CNumEdit;

// Control ids of Sapphel's window (Start 1000 and Stop 1001 are the frame's).
namespace PresserId {
constexpr int DelayEdit = 1002;
constexpr int Alt = 1007;
constexpr int Ctrl = 1008;
constexpr int Shift = 1009;
constexpr int Hold = 1022;
constexpr int Delay = 1023;
constexpr int KeyList = 1024;
constexpr int UnitList = 1025;
}  // namespace PresserId

// Sapphel's names, pictures and help page.
const AutoInputIdentity& SapphelIdentity();

// Sapphel's main window on the auto-input frame: the key to press with its
// modifiers, hold or a fixed delay between presses. A run happens inside
// the Start command, serving the window's events while it waits.
class PresserWindow : public AutoInputWindow {
    Q_OBJECT
  public:
    explicit PresserWindow(QWidget* parent = nullptr);

    // Start: one whole run, returning when it has ended.
    void RunKeyPresses();

    // Enables the delay field and its unit list exactly when the key is not
    // held continuously.
    void UpdatePressModeControls();

    // The settings as the controls show them, and shown in them.
    KeySettings CurrentSettings() const;
    void ShowSettings(const KeySettings& settings);

  protected:
    void BuildBody(QVBoxLayout* body) override;
    void LoadSettings() override;
    void AfterLoad() override;
    void StartCommand() override { RunKeyPresses(); }
    bool OnProgramCommand(int id) override;
    void OnStopHotkey() override;

  private:
    void SetRunControls(bool running);
    int SelectedKeyVk() const;

    QComboBox* keys_ = nullptr;
    QCheckBox* alt_ = nullptr;
    QCheckBox* ctrl_ = nullptr;
    QCheckBox* shift_ = nullptr;
    QRadioButton* hold_ = nullptr;
    QRadioButton* delay_ = nullptr;
    CNumEdit* delayEdit_ = nullptr;
    QComboBox* units_ = nullptr;
};
