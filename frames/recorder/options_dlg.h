#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QAbstractButton;
class QLineEdit;
class CHotKeyCtrl;

// A folder without the "/" at its end ("/rec/" is "/rec"); the root "/" stays.
QString WithoutTrailingSeparators(const QString& folder);

// The options dialog: the records folder, the five hotkeys (where the
// program's hotkeys are settings) and two repeat behaviours. OK writes the
// hotkeys (a cleared control stores its default), then refuses an empty
// folder; otherwise it sets the process-wide records folder (trimmed of
// trailing "/" where the program says so) and writes MoveNoStop and
// NoProgWnd. The main window does the rest (RecordDirectory, rescan, and
// where hotkeys are settings reload and hotkeys) after OK.
class COptionsDlg : public QDialog {
    Q_OBJECT
  public:
    // Control ids.
    static constexpr int kFolderId = 1023;
    static constexpr int kBrowseId = 1022;
    static constexpr int kStartRecordId = 1026;
    static constexpr int kStopRecordId = 1027;
    static constexpr int kStartRepeatId = 1028;
    static constexpr int kStopRepeatId = 1029;
    static constexpr int kPauseRepeatId = 1030;
    // Orrindel's ids of the two flags; a program's own are
    // Identity().moveNoStopBoxId and noProgWndBoxId.
    static constexpr int kMoveNoStopId = 1039;
    static constexpr int kNoProgWndId = 1040;

    explicit COptionsDlg(QWidget* parent = nullptr);

    // Asks for a folder (parent, title, folder to start in); empty when the
    // user cancels. The default is the desktop's folder chooser; another may
    // be put in its place (an empty function: the default again). Returns the
    // one it replaced.
    using FolderChooser =
        std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
    static FolderChooser SetFolderChooser(FolderChooser chooser);
    // Asks through the chooser in place (the save dialog asks the same way).
    static QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);

  public slots:
    void accept() override;

  private:
    void Browse();

    QLineEdit* folder_ = nullptr;
    CHotKeyCtrl* hotkeys_[5] = {};
    QAbstractButton* moveNoStop_ = nullptr;
    QAbstractButton* noProgWnd_ = nullptr;
};
