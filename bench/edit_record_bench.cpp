// Edit Record with long descriptions (needs a display):
//   edit_record_bench
//  - the save dialog in rename mode with a description of one line of
//    10 million characters, of 10 million characters in lines of 100, and
//    of one line of 10 000: the time from exec() until it is shown and has
//    painted, and whether it showed the description cut;
//  - for comparison, a bare QPlainTextEdit laying out one unbroken line of
//    100 000 characters, as the field did before it had a limit.

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

#include "apps/orrindel/orrindel_identity.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/save_rec_dlg.h"

namespace {

void Open(const char* name, const QString& description) {
    CSaveRecDlg dlg(QStringLiteral("/tmp"));
    dlg.renameMode = true;
    dlg.name = QStringLiteral("long");
    dlg.description = description;
    QElapsedTimer t;
    qint64 shownMs = -1;
    QTimer::singleShot(0, &dlg, [&] {
        QApplication::processEvents();
        shownMs = t.elapsed();
        dlg.reject();
    });
    t.start();
    dlg.exec();
    std::printf("%s: shown after %lld ms (%s)\n", name, shownMs,
                dlg.DescriptionShownCut() ? "cut, read-only" : "whole, editable");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetRecorderIdentity(OrrindelIdentity());
    Open("one line of 10 000 000", QString(10'000'000, 'x'));
    QString lines;
    while (lines.size() < 10'000'000) lines += QString(99, 'l') + '\n';
    Open("10 000 000 in lines of 100", lines);
    Open("one line of 10 000", QString(10'000, 'x'));

    QPlainTextEdit bare;
    bare.resize(320, 110);
    bare.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    bare.setPlainText(QString(100'000, 'x'));
    QApplication::processEvents();
    std::printf("bare field, one line of 100 000: %lld ms\n", t.elapsed());
    return 0;
}
