#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// The error report of a crashed run: "Error Occurred " (with its trailing
// blank) over the vendor's support address, the report in a read-only field
// and OK. OK and the close box both end it; the caller then ends the process.
class CErrorDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplateId = 109;
    static constexpr int kReportId = 1033;
    static constexpr int kOkId = 1;

    explicit CErrorDlg(const QString& supportAddress, QWidget* parent = nullptr);

    // The report, with "\r\n" or "\n" line ends; set before the dialog shows.
    void SetReport(const QString& report);
    const QString& Report() const { return report_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QString report_;
    QPlainTextEdit* reportEdit_ = nullptr;
};

// The support address shown when the settings name none.
constexpr const char* kDefaultSupportAddress = "support@velquin.example";
