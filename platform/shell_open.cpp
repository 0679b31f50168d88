#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <utility>

namespace {

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

ProgramStarter& Starter() {
    static ProgramStarter starter;
    return starter;
}

}  // namespace

UrlOpener SetUrlOpener(UrlOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

ProgramStarter SetProgramStarter(ProgramStarter starter) {
    return std::exchange(Starter(), std::move(starter));
}

bool OpenUrl(const QString& url) {
    if (Opener()) return Opener()(url);
    // "www.example.com" is taken as a web address, as a browser would; the
    // address goes to the handler as one argument, never through a shell.
    const QUrl target = QUrl::fromUserInput(url);
    if (!target.isValid()) return false;
    return QDesktopServices::openUrl(target);
}

bool StartProgram(const QString& path) {
    if (Starter()) return Starter()(path);
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable()) return false;
    return QProcess::startDetached(file.absoluteFilePath(), {});
}
