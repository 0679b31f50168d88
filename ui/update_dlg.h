#pragma once

#include <QDialog>
#include <QString>

class FetchVersionReply;
class QLabel;
class QPushButton;

// Help > Update of every program: asks the vendor's site for the latest
// published version of the recorder package (the page
// "/Orrindel-checkupdate.html" holds its condensed number) and compares it
// with the condensed version of an executable: Orrindel's own, or, for the
// smaller programs, the Orrindel in their program folder. A newer one is
// offered with Yes, which opens the product page "/Orrindel.html"; nothing
// from the reply is ever opened or run.
//
// The one call a program's Update command makes (it returns when the dialog
// has closed):
//     RunUpdateCheck(window, "Fennick", <program folder>/orrindel, vendor site);
// comparedExecutable empty: the running program.
int RunUpdateCheck(QWidget* parent, const QString& programName, const QString& comparedExecutable,
                   const QString& vendorSite);

// How long the dialog waits for the whole reply before it says the
// connection timed out: 15 seconds unless set. Returns the previous value.
int SetUpdateCheckTimeoutMs(int ms);

// The state of the dialog.
enum class UpdateOutcome {
    Waiting,  // "Obtaining the latest version, please wait...", Cancel shown
    Failed,   // "Connection timed out! ..." (or ours: no network module), Cancel reads "OK"
    Latest,   // "The current program is the latest version, no update!", Cancel reads "OK"
    Newer,    // "There is a new version, ...", Yes left of the centre, No right of it
};

class CUpdateDlg : public QDialog {
    Q_OBJECT
  public:
    // The controls of each program's dialog keep their own ids: Orrindel and
    // Corvane 1001 (message), 1026 (OK), 1027 (Cancel); Fennick and Sapphel
    // 1016, 1017, 1020.
    struct Layout;

    CUpdateDlg(const QString& programName, const QString& comparedExecutable,
               const QString& vendorSite, QWidget* parent = nullptr);
    ~CUpdateDlg() override;

    UpdateOutcome Outcome() const { return outcome_; }
    QLabel* Message() const { return message_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    int TemplateId() const;

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void OnReply(bool ok);
    void OnOk();
    void ShowOutcome(UpdateOutcome outcome, const QString& message);

    const Layout& layout_;
    QString comparedExecutable_;
    QString vendorSite_;
    QLabel* message_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    FetchVersionReply* fetch_ = nullptr;
    UpdateOutcome outcome_ = UpdateOutcome::Waiting;
    bool started_ = false;
};
