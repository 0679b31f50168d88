#pragma once

#include <QString>

#include "platform/single_instance.h"

// Sapphel's fixed names.
inline constexpr char kSapphelMutexName[] = "Velquin_Sapphel_EIOJGO89E";
inline constexpr char kSapphelWindowClass[] = "VelquinSapphel_KOEOPWD";

// The data folder <config>/Velquin/Sapphel, created with every missing
// parent, and its settings file "conf.ini" (not created).
QString SapphelDataFolder();
QString SapphelSettingsFile();

// Sapphel's application object: one copy per user, then the main window as
// a modal dialog until it is closed. A QApplication must exist.
class SapphelApp {
  public:
    SapphelApp();
    // Always false: another copy runs (its window was brought forward), or
    // the window has been shown and closed.
    bool InitInstance();

  private:
    SingleInstance instance_;
};
