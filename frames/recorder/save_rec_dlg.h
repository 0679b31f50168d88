#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

// Names and describes a record: after a recording (a new record) and for
// Edit Record (rename mode). OK is refused while the name is empty or holds a
// "/" (the file must stay in the records folder), and a name whose file
// exists is refused in rename mode (unless it is the record's own file and
// the program keeps own names, Identity().renameKeepsOwnName) or asked about
// otherwise.
class CSaveRecDlg : public QDialog {
    Q_OBJECT
  public:
    // Control ids.
    static constexpr int kNameId = 1004;
    static constexpr int kDescriptionId = 1021;

    // recordsFolder: where the record's file goes ("<folder>/<name><extension>").
    explicit CSaveRecDlg(const QString& recordsFolder, QWidget* parent = nullptr);

    // Set by the caller before exec(); name and description hold the
    // confirmed values afterwards.
    QString name;
    QString description;
    bool renameMode = false;
    QString oldPath;  // rename mode: the record's current file

    // The file the confirmed name stands for.
    QString Path() const;

    int exec() override;

  public slots:
    void accept() override;

  private:
    QString folder_;
    QLineEdit* nameField_ = nullptr;
    QPlainTextEdit* descriptionField_ = nullptr;
};
