#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Names and describes a record: after a recording (a new record) and for
// Edit Record (rename mode). The name is taken without blanks at its ends;
// OK is refused while it is empty, holds a "/" (the file must stay in its
// folder) or is too long for a file name there, and a name whose file exists
// is refused in rename mode (unless it is the record's own file and the
// program keeps own names, Identity().renameKeepsOwnName) or asked about
// otherwise.
class CSaveRecDlg : public QDialog {
    Q_OBJECT
  public:
    // Control ids.
    static constexpr int kNameId = 1004;
    static constexpr int kDescriptionId = 1021;
    static constexpr int kFolderId = 1023;  // shown by OfferFolderChoice
    static constexpr int kBrowseId = 1022;

    // recordsFolder: where the record's file goes ("<folder>/<name><extension>").
    explicit CSaveRecDlg(const QString& recordsFolder, QWidget* parent = nullptr);

    // Set by the caller before exec(); name and description hold the
    // confirmed values afterwards. The description is in its stored form,
    // line breaks as CR LF (engine/record/description_lines.h).
    QString name;
    QString description;
    bool renameMode = false;
    QString oldPath;  // rename mode: the record's current file

    // The folder the file goes into: the one given, or the one the user chose.
    const QString& Folder() const { return folder_; }
    // The file the confirmed name stands for.
    QString Path() const;

    // The most of a description the field lays out. Qt lays out a line as a
    // whole, in a time growing with the square of an unbroken line's length
    // (a line of 10 million characters never showed): a description with a
    // longer line, or longer in all, is shown cut, read-only, with a note,
    // and kept whole.
    static constexpr qsizetype kMaxShownLine = 10000;
    static constexpr qsizetype kMaxShownText = 1000000;
    // Whether the last exec() showed the description cut.
    bool DescriptionShownCut() const { return descriptionCut_; }

    // Shows the folder, with "..." to choose another: offered once a save
    // into the records folder failed, so the recording can go elsewhere.
    void OfferFolderChoice();

    int exec() override;

  public slots:
    void accept() override;

  private:
    void ChooseFolder();

    QString folder_;
    QLineEdit* nameField_ = nullptr;
    QPlainTextEdit* descriptionField_ = nullptr;
    QWidget* cutNote_ = nullptr;
    bool descriptionCut_ = false;
    QWidget* folderRow_ = nullptr;
    QLineEdit* folderField_ = nullptr;
};
