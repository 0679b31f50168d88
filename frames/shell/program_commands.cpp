#include "frames/shell/program_commands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "platform/profile.h"
#include "platform/shell_open.h"
#include "platform/version_info.h"
#include "resources/resources.h"
#include "ui/update_dlg.h"

namespace {
constexpr const char* kDefaultVendorSite = "https://www.velquin.example";
}  // namespace

QString VendorSite(const ProgramFolders& folders) {
    QString site = ProfileGetString(QStringLiteral("Option"), QStringLiteral("VendorSite"),
                                    QLatin1String(kDefaultVendorSite), folders.settingsFile)
                       .trimmed();
    while (site.endsWith(u'/')) site.chop(1);
    return site.isEmpty() ? QLatin1String(kDefaultVendorSite) : site;
}

QIcon ProgramWindowIcon(const ProgramIdentity& identity) {
    QIcon application = QGuiApplication::windowIcon();
    if (application.isNull()) application = ProgramIcon(QCoreApplication::applicationName());
    if (application.isNull() && !identity.iconResource.isEmpty())
        application = QIcon(identity.iconResource);
    return application;
}

AboutBoxContent ProgramAboutContent(const ProgramIdentity& identity, const ProgramFolders& folders,
                                    int versionId, int linkId) {
    return {identity.programName,
            ProductVersion().Dotted(),
            VendorSite(folders),
            ProgramWindowIcon(identity),
            versionId,
            linkId};
}

void RunProgramUpdateCheck(QWidget* parent, const ProgramIdentity& identity,
                           const ProgramFolders& folders) {
    const QString& compared = identity.updateComparedProgram;
    RunUpdateCheck(parent, identity.programName,
                   compared.isEmpty() ? QString() : folders.programFolder + u'/' + compared,
                   VendorSite(folders));
}

void OpenProgramHelp(const ProgramIdentity& identity, const ProgramFolders& folders) {
    const QString local = folders.programFolder + QStringLiteral("/help") + identity.helpPage;
    if (QFileInfo::exists(local))
        OpenUrl(QUrl::fromLocalFile(local).toString());
    else
        OpenUrl(VendorSite(folders) + identity.helpPage);
}
