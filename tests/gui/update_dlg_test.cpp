#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "apps/corvane/corvane_identity.h"
#include "apps/fennick/clicker_window.h"
#include "apps/sapphel/presser_window.h"
#include "engine/record/recorder_settings.h"
#include "frames/autoinput/autoinput_app.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "platform/profile.h"
#include "platform/shell_open.h"
#include "tests/support/scoped_identity.h"
#include "tests/support/scoped_override.h"
#include "tests/support/wait.h"
#include "ui/control_ids.h"
#include "ui/menu_ex.h"
#include "ui/update_dlg.h"
#include "ui/version_reply.h"

// The update check against a web server of the test's own on 127.0.0.1,
// which answers each request as the test tells it to.

namespace {

const QString kLatest = "The current program is the latest version, no update!";
const QString kNewer = "There is a new version, would you like to check it out now?";
const QString kFailed = "Connection timed out! Please check your network connection and try again.";

// Answers every request with one HTTP reply, or never (silent); keeps what
// was asked.
class LocalServer : public QObject {
  public:
    LocalServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                sockets_.emplace_back(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRequest(s); });
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }

    QString Site() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }

    void Answer(int status, const QByteArray& body) {
        silent_ = false;
        status_ = status;
        body_ = body;
    }
    void StaySilent() { silent_ = true; }

    const QList<QByteArray>& Requests() const { return requests_; }
    // Connections the client has closed.
    int Closed() const {
        int n = 0;
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (!s || s->state() == QAbstractSocket::UnconnectedState) ++n;
        return n;
    }

  private:
    void OnRequest(QTcpSocket* s) {
        pending_[s] += s->readAll();
        if (!pending_[s].contains("\r\n\r\n")) return;
        requests_ << pending_[s];
        if (silent_) return;
        s->write("HTTP/1.1 " + QByteArray::number(status_) + " Whatever\r\nContent-Length: " +
                 QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> sockets_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> requests_;
    bool silent_ = false;
    int status_ = 200;
    QByteArray body_;
};

class UpdateDlgTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Straight to the server, whatever proxy the environment names.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // A copy of the built program with another product version of the same
    // length in its version note.
    QString ProgramOfVersion(const QByteArray& version) {
        QFile f(VELQUIN_PROGRAM_DIR "/orrindel");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const QByteArray note = QByteArray("Velquin", 8) + VELQUIN_PRODUCT_VERSION;
        EXPECT_EQ(version.size(), QByteArray(VELQUIN_PRODUCT_VERSION).size());
        const qsizetype at = bytes.indexOf(note);
        EXPECT_GE(at, 0);
        bytes.replace(at + 8, version.size(), version);
        const QString path = dir_.filePath("orrindel-" + QString::fromLatin1(version));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    static bool Settled(const CUpdateDlg& dlg) {
        return WaitUntil([&] { return dlg.Outcome() != UpdateOutcome::Waiting; }, Timeout::Long);
    }

    QTemporaryDir dir_;
    LocalServer server_;
};

// Every reply the issue lists, with the dialog's texts and buttons after it.
TEST_F(UpdateDlgTest, TheReplyDecides) {
    struct Case {
        int status;
        QByteArray body;
        QByteArray own;
        UpdateOutcome outcome;
    };
    const Case cases[] = {
        {200, "3.346", "3.3.4.6", UpdateOutcome::Latest},
        {200, "3.35", "3.3.4.6", UpdateOutcome::Newer},
        {200, "3.3100", "3.3.9.9", UpdateOutcome::Latest},  // 3.399 >= 3.31
        {200, " 3.4\r\n", "3.3.9.9", UpdateOutcome::Newer},
        {200, " 3.4\r\n", "3.4.0.0", UpdateOutcome::Latest},  // read as exactly 3.4
        {200, "abc", "3.3.4.6", UpdateOutcome::Latest},
        {200, "", "3.3.4.6", UpdateOutcome::Latest},
        {404, "3.9", "3.3.4.6", UpdateOutcome::Failed},
        {500, "<html>Server Error</html>", "3.3.4.6", UpdateOutcome::Failed},
        // Far too long to be a version: the request is given up.
        {200, "3.9" + QByteArray(kMaxVersionReplyBytes, ' '), "3.3.4.6", UpdateOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.left(20).toStdString() + " own " + c.own.toStdString() + " status " +
                     std::to_string(c.status));
        server_.Answer(c.status, c.body);
        CUpdateDlg dlg("Orrindel", ProgramOfVersion(c.own), server_.Site());
        EXPECT_EQ(dlg.windowTitle(), "Orrindel");
        EXPECT_EQ(dlg.TemplateId(), 107);
        auto* message = FindControl<QLabel>(&dlg, 1001);
        auto* ok = FindControl<QPushButton>(&dlg, 1026);
        auto* cancel = FindControl<QPushButton>(&dlg, 1027);
        ASSERT_TRUE(message && ok && cancel);
        dlg.show();
        EXPECT_EQ(message->text(), "Obtaining the latest version, please wait...");
        EXPECT_EQ(cancel->text(), "Cancel");
        EXPECT_FALSE(ok->isVisible());
        const QRect cancelBefore = cancel->geometry();

        ASSERT_TRUE(Settled(dlg));
        EXPECT_EQ(dlg.Outcome(), c.outcome);
        switch (c.outcome) {
            case UpdateOutcome::Latest:
            case UpdateOutcome::Failed:
                EXPECT_EQ(message->text(), c.outcome == UpdateOutcome::Latest ? kLatest : kFailed);
                EXPECT_EQ(cancel->text(), "OK");
                EXPECT_FALSE(ok->isVisible());
                EXPECT_EQ(cancel->geometry(), cancelBefore);
                break;
            case UpdateOutcome::Newer: {
                EXPECT_EQ(message->text(), kNewer);
                EXPECT_EQ(cancel->text(), "No");
                EXPECT_EQ(ok->text(), "Yes");
                EXPECT_TRUE(ok->isVisible());
                const int half = dlg.width() / 2;
                EXPECT_EQ(cancel->geometry(),
                          cancelBefore.translated(half + 10 - cancelBefore.x(), 0));
                EXPECT_EQ(ok->geometry(), QRect(half - cancelBefore.width() - 10, cancelBefore.y(),
                                                cancelBefore.width(), cancelBefore.height()));
                break;
            }
            case UpdateOutcome::Waiting:
                break;
        }
    }
    // Each dialog asked once for the version page, naming the program.
    ASSERT_EQ(server_.Requests().size(), int(std::size(cases)));
    for (const QByteArray& request : server_.Requests()) {
        EXPECT_TRUE(request.startsWith("GET /Orrindel-checkupdate.html HTTP/1.1\r\n"));
        EXPECT_TRUE(request.contains(
            "\r\nUser-Agent: " + QCoreApplication::applicationName().toUtf8() + "\r\n"))
            << request.toStdString();
    }
}

// A refused connection, a server that never answers (after the time
// allowed) and a site that is no web address all say the connection timed
// out.
TEST_F(UpdateDlgTest, NoAnswerSaysTheConnectionTimedOut) {
    const ScopedOverride timeout(&SetUpdateCheckTimeoutMs, 300);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    server_.StaySilent();
    for (const QString& site : {refused, server_.Site(), QString("file:///etc"), QString("")}) {
        SCOPED_TRACE(site.toStdString());
        CUpdateDlg dlg("Orrindel", ProgramOfVersion("3.3.4.6"), site);
        dlg.show();
        ASSERT_TRUE(Settled(dlg));
        EXPECT_EQ(dlg.Outcome(), UpdateOutcome::Failed);
        EXPECT_EQ(dlg.Message()->text(), kFailed);
        EXPECT_EQ(dlg.CancelButton()->text(), "OK");
    }
    EXPECT_EQ(server_.Requests().size(), 1);
    // The request that timed out was given up.
    EXPECT_TRUE(WaitUntil([&] { return server_.Closed() == 1; }, Timeout::Normal));
}

// A server that answers without end, or a byte at a time: headers without
// end, one header byte every 50 ms, a chunked body without end. Writes only
// while little waits to go out, so its own memory stays small.
class HostileServer : public QObject {
  public:
    enum class Kind { EndlessHeaders, Trickle, EndlessBody };
    explicit HostileServer(Kind kind) : kind_(kind) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                socket_ = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    request_ += s->readAll();
                    if (!started_ && request_.contains("\r\n\r\n")) Begin(s);
                });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s] { Feed(s); });
            }
        });
        connect(&trickle_, &QTimer::timeout, this, [this] {
            if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) socket_->write("a");
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }
    QString Site() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
    bool Closed() const {
        return started_ && (!socket_ || socket_->state() != QAbstractSocket::ConnectedState);
    }

  private:
    void Begin(QTcpSocket* s) {
        started_ = true;
        if (kind_ == Kind::EndlessBody) {
            s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        } else {
            s->write("HTTP/1.1 200 OK\r\nX-Pad: ");
        }
        if (kind_ == Kind::Trickle)
            trickle_.start(50);
        else
            Feed(s);
    }
    void Feed(QTcpSocket* s) {
        if (kind_ == Kind::Trickle || s->bytesToWrite() > 256 * 1024) return;
        const QByteArray block(64 * 1024, 'a');
        if (kind_ == Kind::EndlessBody)
            s->write("10000\r\n" + block + "\r\n");
        else
            s->write(block);
    }

    Kind kind_;
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QTimer trickle_;
    QByteArray request_;
    bool started_ = false;
};

// Against servers that never end their answer the check is bounded as a
// whole: it fails with the time-out message (at once when the headers or
// the body pass their size, when the time allowed is up for a trickle), the
// connection is given up for good, and the dialog goes at once.
TEST_F(UpdateDlgTest, EndlessAnswersAreCutOff) {
    const ScopedOverride timeout(&SetUpdateCheckTimeoutMs, 1000);
    for (HostileServer::Kind kind :
         {HostileServer::Kind::EndlessHeaders, HostileServer::Kind::Trickle,
          HostileServer::Kind::EndlessBody}) {
        SCOPED_TRACE(int(kind));
        HostileServer server(kind);
        auto dlg =
            std::make_unique<CUpdateDlg>("Orrindel", ProgramOfVersion("3.3.4.6"), server.Site());
        dlg->show();
        ASSERT_TRUE(Settled(*dlg));
        EXPECT_EQ(dlg->Outcome(), UpdateOutcome::Failed);
        EXPECT_EQ(dlg->Message()->text(), kFailed);
        EXPECT_TRUE(WaitUntil([&] { return server.Closed(); }, Timeout::Normal))
            << "the request goes on";
        dlg->CancelButton()->click();
        EXPECT_FALSE(dlg->isVisible());
        dlg.reset();
    }
}

// A chunked answer and a redirect to another page are read as a browser
// would read them.
TEST_F(UpdateDlgTest, ChunkedAnswersAndRedirectsAreFollowed) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<QByteArray> asked;
    std::vector<std::unique_ptr<QByteArray>> pending;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            pending.push_back(std::make_unique<QByteArray>());
            QByteArray* in = pending.back().get();
            QObject::connect(s, &QTcpSocket::readyRead, s, [&asked, s, in] {
                *in += s->readAll();
                if (!in->contains("\r\n\r\n")) return;
                asked << in->left(in->indexOf("\r\n"));
                if (in->startsWith("GET /Orrindel-checkupdate.html "))
                    s->write("HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n");
                else
                    s->write(
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "2\r\n3.\r\n1;x=y\r\n9\r\n0\r\n\r\n");
                s->disconnectFromHost();
            });
        }
    });
    CUpdateDlg dlg("Orrindel", ProgramOfVersion("3.3.4.6"),
                   QString("http://127.0.0.1:%1").arg(server.serverPort()));
    dlg.show();
    ASSERT_TRUE(Settled(dlg));
    EXPECT_EQ(dlg.Outcome(), UpdateOutcome::Newer);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], "GET /moved HTTP/1.1");
}

// Without its network module (missing, or no library at all) the check
// fails with a message of its own that fits the dialog, and asks nothing.
TEST_F(UpdateDlgTest, WithoutTheNetworkModuleTheCheckSaysSo) {
    const QString damaged = dir_.filePath("damaged");
    ASSERT_TRUE(QDir().mkpath(damaged));
    QFile garbage(damaged + "/libvelquin_update_net.so");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library");
    garbage.close();
    server_.Answer(200, "3.9");
    for (const QString& folder : {dir_.filePath("missing"), damaged}) {
        SCOPED_TRACE(folder.toStdString());
        const ScopedOverride module(&SetUpdateModuleFolder, folder);
        for (const char* program : {"Orrindel", "Fennick"}) {
            CUpdateDlg dlg(program, ProgramOfVersion("3.3.4.6"), server_.Site());
            dlg.show();
            ASSERT_TRUE(Settled(dlg));
            EXPECT_EQ(dlg.Outcome(), UpdateOutcome::Failed);
            QLabel* message = dlg.Message();
            EXPECT_EQ(message->text(),
                      "The update check cannot run: its network module could not be loaded. "
                      "Please reinstall the program.");
            EXPECT_LE(message->heightForWidth(message->width()), message->height()) << program;
            EXPECT_EQ(dlg.CancelButton()->text(), "OK");
            EXPECT_FALSE(dlg.OkButton()->isVisible());
        }
    }
    EXPECT_TRUE(server_.Requests().isEmpty());
    // Back in place, the module is found again.
    CUpdateDlg dlg("Orrindel", ProgramOfVersion("3.3.4.6"), server_.Site());
    dlg.show();
    ASSERT_TRUE(Settled(dlg));
    EXPECT_EQ(dlg.Outcome(), UpdateOutcome::Newer);
}

// Cancel while waiting ends the dialog at once; the request goes with it, so
// a reply can never reach it.
TEST_F(UpdateDlgTest, CancelWhileWaitingEndsAtOnce) {
    server_.StaySilent();
    auto dlg = std::make_unique<CUpdateDlg>("Orrindel", QString(), server_.Site());
    QTimer::singleShot(0, dlg.get(), [&] {
        EXPECT_TRUE(WaitUntil([&] { return server_.Requests().size() == 1; }, Timeout::Long));
        EXPECT_EQ(dlg->Outcome(), UpdateOutcome::Waiting);
        dlg->CancelButton()->click();
    });
    EXPECT_EQ(dlg->exec(), int(QDialog::Rejected));
    EXPECT_EQ(dlg->Outcome(), UpdateOutcome::Waiting);
    EXPECT_TRUE(WaitUntil([&] { return server_.Closed() == 1; }, Timeout::Normal));
    dlg.reset();
    QTest::qWait(50);
}

// Yes opens the product page of the vendor's site and nothing else; No
// opens nothing. A program without its recorder beside it compares 0.0.
TEST_F(UpdateDlgTest, YesOpensTheProductPage) {
    QStringList opened;
    const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) {
        opened << url;
        return true;
    });
    server_.Answer(200, "0.1 http://elsewhere.example/run-me.sh");
    for (const bool yes : {true, false}) {
        CUpdateDlg dlg("Fennick", dir_.filePath("orrindel"), server_.Site());
        QTimer::singleShot(0, &dlg, [&] {
            ASSERT_TRUE(Settled(dlg));
            EXPECT_EQ(dlg.Outcome(), UpdateOutcome::Newer);
            (yes ? dlg.OkButton() : dlg.CancelButton())->click();
        });
        EXPECT_EQ(dlg.exec(), int(yes ? QDialog::Accepted : QDialog::Rejected));
    }
    EXPECT_EQ(opened, QStringList{server_.Site() + "/Orrindel.html"});
}

// Each program's dialog: caption, template, ids and font.
TEST_F(UpdateDlgTest, EachProgramHasItsOwnDialog) {
    struct Case {
        const char* program;
        int templateId, message, ok, cancel, points;
    };
    const Case cases[] = {
        {"Orrindel", 107, 1001, 1026, 1027, 9},
        {"Corvane", 107, 1001, 1026, 1027, 9},
        {"Fennick", 106, 1016, 1017, 1020, 8},
        {"Sapphel", 106, 1016, 1017, 1020, 8},
    };
    for (const Case& c : cases) {
        CUpdateDlg dlg(c.program, QString(), server_.Site());
        EXPECT_EQ(dlg.windowTitle(), c.program);
        EXPECT_EQ(dlg.TemplateId(), c.templateId);
        EXPECT_EQ(dlg.Message(), FindControl<QLabel>(&dlg, c.message));
        EXPECT_EQ(dlg.OkButton(), FindControl<QPushButton>(&dlg, c.ok));
        EXPECT_EQ(dlg.CancelButton(), FindControl<QPushButton>(&dlg, c.cancel));
        EXPECT_EQ(dlg.font().pointSize(), c.points);
    }
}

// A recorder's Help > Update asks the site of its settings. Orrindel
// compares its own version (this test program has none: 0.0); Corvane that
// of the Orrindel in its program folder (the built one's, above 0.5), and
// 0.0 when it is missing there.
TEST_F(UpdateDlgTest, TheRecordersHelpUpdate) {
    Folders().settingsFile = dir_.filePath("conf.ini");
    WriteSetting(kSectionOption, "VendorSite", server_.Site() + "/");
    server_.Answer(200, "0.5");
    struct Case {
        RecorderIdentity identity;
        QString programFolder;
        UpdateOutcome outcome;
    };
    const Case cases[] = {
        {Identity(), VELQUIN_PROGRAM_DIR, UpdateOutcome::Newer},  // Orrindel
        {CorvaneIdentity(), VELQUIN_PROGRAM_DIR, UpdateOutcome::Latest},
        {CorvaneIdentity(), dir_.filePath("empty"), UpdateOutcome::Newer},
    };
    for (const Case& c : cases) {
        const ScopedIdentity identity(c.identity);
        SCOPED_TRACE(Identity().programName.toStdString() + " " + c.programFolder.toStdString());
        Folders().programFolder = c.programFolder;
        RecorderWindow window;
        UpdateOutcome outcome = UpdateOutcome::Waiting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CUpdateDlg*>(QApplication::activeModalWidget());
            if (!dlg || dlg->Outcome() == UpdateOutcome::Waiting) return;
            EXPECT_EQ(dlg->windowTitle(), Identity().programName);
            EXPECT_EQ(dlg->TemplateId(), 107);
            outcome = dlg->Outcome();
            dlg->CancelButton()->click();
        });
        poll.start(20);
        EXPECT_TRUE(window.Menu()->FindCommand(MainCmd::Update)->isEnabled());
        EXPECT_TRUE(window.OnCommand(MainCmd::Update));
        EXPECT_EQ(outcome, c.outcome);
    }
    ASSERT_EQ(server_.Requests().size(), int(std::size(cases)));
    EXPECT_TRUE(server_.Requests()[0].startsWith("GET /Orrindel-checkupdate.html "));
}

// Fennick's and Sapphel's Help > Update compare the Orrindel in their
// program folder: 0.0 while it is missing, the built one's version when it is
// there.
TEST_F(UpdateDlgTest, TheSmallerProgramsCompareTheRecorderBesideThem) {
    const ProgramFolders saved = AutoInputFolders();
    AutoInputFolders().settingsFile = dir_.filePath("auto.ini");
    ASSERT_TRUE(ProfileWriteString("Option", "VendorSite", server_.Site(),
                                   AutoInputFolders().settingsFile));
    server_.Answer(200, "0.5");
    struct Case {
        const char* program;
        QString programFolder;  // where the Orrindel compared is looked for
        UpdateOutcome outcome;
    };
    const Case cases[] = {
        {"Fennick", dir_.filePath("missing"), UpdateOutcome::Newer},
        {"Fennick", VELQUIN_PROGRAM_DIR, UpdateOutcome::Latest},
        {"Sapphel", dir_.filePath("missing"), UpdateOutcome::Newer},
        {"Sapphel", VELQUIN_PROGRAM_DIR, UpdateOutcome::Latest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.programFolder.toStdString());
        AutoInputFolders().programFolder = c.programFolder;
        std::unique_ptr<AutoInputWindow> window;
        if (QString(c.program) == "Fennick")
            window = std::make_unique<ClickerWindow>();
        else
            window = std::make_unique<PresserWindow>();
        UpdateOutcome outcome = UpdateOutcome::Waiting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CUpdateDlg*>(QApplication::activeModalWidget());
            if (!dlg || dlg->Outcome() == UpdateOutcome::Waiting) return;
            EXPECT_EQ(dlg->windowTitle(), c.program);
            EXPECT_EQ(dlg->TemplateId(), 106);
            outcome = dlg->Outcome();
            dlg->CancelButton()->click();
        });
        poll.start(20);
        EXPECT_TRUE(window->OnCommand(AutoInputCmd::Update));
        EXPECT_EQ(outcome, c.outcome);
    }
    AutoInputFolders() = saved;
    EXPECT_EQ(server_.Requests().size(), int(std::size(cases)));
}

}  // namespace
