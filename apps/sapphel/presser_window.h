#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <mutex>

#include "engine/keypress/key_settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class CNumEdit;

// Control and command ids of Sapphel's window.
namespace PresserId {
constexpr int Start = 1000;
constexpr int Stop = 1001;
constexpr int DelayEdit = 1002;
constexpr int Alt = 1007;
constexpr int Ctrl = 1008;
constexpr int Shift = 1009;
constexpr int Hold = 1022;
constexpr int Delay = 1023;
constexpr int KeyList = 1024;
constexpr int UnitList = 1025;
constexpr int StartHotkey = 32771;
constexpr int StopHotkey = 32772;
}  // namespace PresserId

// Sapphel's main window: the key to press with its modifiers, hold or a
// fixed delay between presses, Start and Stop (also Ctrl+F1 and Ctrl+F2
// from anywhere). A run happens inside the Start command, serving the
// window's events while it waits.
class PresserWindow : public QDialog {
    Q_OBJECT
  public:
    PresserWindow(const QString& settingsFile, QWidget* parent = nullptr);
    ~PresserWindow() override;

    // Loads the settings, releases the modifiers and registers the hotkeys
    // (a taken one is reported). Called once, before the window is shown.
    void InitDialog();

    // Handles a command by id; false for an id it does not know.
    bool OnCommand(int id);

    // Start: one whole run, returning when it has ended.
    void RunKeyPresses();

    // Enables the delay field and its unit list exactly when the key is not
    // held continuously.
    void UpdatePressModeControls();

    bool IsRunning() const;
    // The settings as the controls show them.
    KeySettings CurrentSettings() const;
    void ShowSettings(const KeySettings& settings);

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

  private:
    void OnHotkey(int id);
    void SetRunControls(bool running);
    int SelectedKeyVk() const;

    QString settingsFile_;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QComboBox* keys_ = nullptr;
    QCheckBox* alt_ = nullptr;
    QCheckBox* ctrl_ = nullptr;
    QCheckBox* shift_ = nullptr;
    QRadioButton* hold_ = nullptr;
    QRadioButton* delay_ = nullptr;
    CNumEdit* delayEdit_ = nullptr;
    QComboBox* units_ = nullptr;

    mutable std::mutex lock_;  // guards running_
    bool running_ = false;
    std::atomic<int> stopFlag_{0};
};
