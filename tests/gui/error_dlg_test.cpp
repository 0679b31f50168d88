#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/vendor_site.h"
#include "platform/profile.h"
#include "ui/control_ids.h"
#include "ui/error_dlg.h"

// The error dialog of a crashed run, as the report process shows it.

namespace {

const QString kReport =
    "Operating System: 6,1\r\nProduct: Orrindel 1.0.0.0\r\nException Code: 0xC0000005\r\n"
    "Exception Address: 0x401A2B\r\nCall Stack:\r\n0x7FFC0040,0x401010\r\n";

QStringList LabelTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* label : w.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

}  // namespace

// The support address comes from the settings, else the built-in one; the
// report stands read-only in its field, all selected, under the focus.
TEST(ErrorDlg, ShowsTheReportAndTheSupportAddress) {
    QTemporaryDir dir;
    Folders().settingsFile = dir.filePath("conf.ini");
    for (const QString& setting : {QString(), QStringLiteral("bugs@example.org")}) {
        if (!setting.isEmpty()) {
            ASSERT_TRUE(
                ProfileWriteString("Option", "SupportAddress", setting, Folders().settingsFile));
        }
        const QString address = setting.isEmpty() ? "support@velquin.example" : setting;
        EXPECT_EQ(SupportAddress(), address);

        CErrorDlg dlg(SupportAddress());
        dlg.SetReport(kReport);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.windowTitle(), "Error Occurred ");
        EXPECT_EQ(LabelTexts(dlg),
                  (QStringList{"Sorry, an error occurred. Please send the following error "
                               "information to " +
                                   address + ", so we can fix the bug.",
                               "Error Information:"}));
        auto* edit = FindControl<QPlainTextEdit>(&dlg, CErrorDlg::kReportId);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText(), QString(kReport).replace("\r\n", "\n").chopped(1));
        EXPECT_EQ(edit->textCursor().selectedText().size(), edit->toPlainText().size());
        EXPECT_EQ(dlg.focusWidget(), edit);
        EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_TRUE(edit->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(edit->verticalScrollBar()->isVisible());
        auto* ok = FindControl<QPushButton>(&dlg, CErrorDlg::kOkId);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(ok->isDefault());
    }
}

// OK, Enter, Esc and the close box all end it.
TEST(ErrorDlg, EveryWayEndsIt) {
    const std::function<void(CErrorDlg&)> ways[] = {
        [](CErrorDlg& d) { FindControl<QPushButton>(&d, CErrorDlg::kOkId)->click(); },
        [](CErrorDlg& d) { QTest::keyClick(&d, Qt::Key_Return); },
        [](CErrorDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CErrorDlg& d) { d.close(); },
    };
    for (const auto& way : ways) {
        CErrorDlg dlg(QString{});
        dlg.SetReport(kReport);
        bool ended = false;
        QTimer::singleShot(50, &dlg, [&] { way(dlg); });
        QTimer::singleShot(5000, &dlg, [&] {
            if (!ended) dlg.done(99);
        });
        const int result = dlg.exec();
        ended = true;
        EXPECT_NE(result, 99);
    }
}
