#pragma once

#include <QDialog>

class QCheckBox;

// The notice after a repeat run that stopped because the user moved the
// mouse: why it stopped, with two choices that OK writes to the settings
// (MoveNoStop from box kMoveNoStopId, UserCtrlTip cleared by box kDontShowId). Closing it any
// other way writes nothing.
class CStopTipDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kMoveNoStopId = 1039;
    static constexpr int kDontShowId = 1038;
    static constexpr int kOkId = 1;

    explicit CStopTipDlg(QWidget* parent = nullptr);

  public slots:
    void accept() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QCheckBox* moveNoStop_ = nullptr;
    QCheckBox* dontShow_ = nullptr;
};
