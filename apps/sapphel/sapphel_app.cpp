#include "apps/sapphel/sapphel_app.h"

#include "apps/sapphel/presser_window.h"
#include "platform/folders.h"
#include "platform/quit_signals.h"

QString SapphelDataFolder() {
    return ConfigFolder() + QStringLiteral("/Velquin/Sapphel");
}

QString SapphelSettingsFile() {
    return SapphelDataFolder() + QStringLiteral("/conf.ini");
}

SapphelApp::SapphelApp()
    : instance_(QString::fromLatin1(kSapphelMutexName), QString::fromLatin1(kSapphelWindowClass)) {}

bool SapphelApp::InitInstance() {
    if (instance_.ClaimInstance() == SingleInstance::Claim::Second) {
        instance_.AskFirstToActivate();
        return false;
    }
    CreateFolderTree(SapphelDataFolder());
    PresserWindow window(SapphelSettingsFile());
    // Asked to end from outside: closed as by its close box, so a run ends
    // and lets go of its keys.
    CallOnQuitRequest(&window, [&window] { window.close(); });
    window.InitDialog();
    instance_.SetWindow(&window, false);
    window.exec();
    return false;
}
