#pragma once

#include <QString>

// The process-wide folders and paths of a recorder program, fixed at start-up
// (the records folder may later be changed by the options dialog), and the
// settings file's keys read and written one at a time with no cache.

struct RecorderFolders {
    QString programFolder;  // folder of the executable
    QString dataFolder;     // <config>/Velquin/<program>
    QString settingsFile;   // <data folder>/conf.ini
    QString recordsFolder;  // RecordDirectory, else <documents>/Velquin/Records
    int osMajor = 0;        // kernel version, major and minor
    int osMinor = 0;
};

RecorderFolders& Folders();

// Section names.
inline constexpr const char* kSectionOption = "Option";
inline constexpr const char* kSectionRepeat = "OrrindelOpt";

// A hotkey value: a virtual-key code and the modifier bits of the hot-key
// control (1 Shift, 2 Ctrl, 4 Alt, 8 extended key).
struct HotkeyValue {
    unsigned vk = 0;
    unsigned mods = 0;
    bool operator==(const HotkeyValue&) const = default;
};

namespace HotkeyMod {
constexpr unsigned Shift = 1;
constexpr unsigned Ctrl = 2;
constexpr unsigned Alt = 4;
constexpr unsigned Extended = 8;
}  // namespace HotkeyMod

// A hotkey setting: its key in section Option and its default.
struct HotkeySetting {
    const char* key;
    HotkeyValue def;
};

inline constexpr HotkeySetting kHkStartRecord{"HK_StartRecord", {0x70, HotkeyMod::Alt}};
inline constexpr HotkeySetting kHkStopRecord{"HK_StopRecord", {0x71, HotkeyMod::Shift}};
inline constexpr HotkeySetting kHkStartRepeat{"HK_StartRepeat", {0x72, HotkeyMod::Alt}};
inline constexpr HotkeySetting kHkStopRepeat{"HK_StopRepeat", {0x71, HotkeyMod::Alt}};
inline constexpr HotkeySetting kHkPauseRepeat{"HK_PauseRepeat", {0x50, HotkeyMod::Ctrl}};

// Reads key from section Option as "%X,%X"; the defaults unless exactly two
// numbers are found.
HotkeyValue ReadHotkey(const QString& key, unsigned defVk, unsigned defMods);
inline HotkeyValue ReadHotkey(const HotkeySetting& s) { return ReadHotkey(s.key, s.def.vk, s.def.mods); }
// Writes "%X,%X" into section Option.
void WriteHotkey(const QString& key, unsigned vk, unsigned mods);

// Plain access to the settings file (Folders().settingsFile).
QString ReadSetting(const QString& section, const QString& key, const QString& def = QString());
void WriteSetting(const QString& section, const QString& key, const QString& value);

// Flags: exactly "1" is set; anything else, a missing key too, is not.
bool ReadFlag(const QString& section, const QString& key);
void WriteFlag(const QString& section, const QString& key, bool on);

// Options of section Option.
bool MoveNoStop();   // MoveNoStop
bool NoProgWnd();    // NoProgWnd
bool UserCtrlTip();  // UserCtrlTip: set unless exactly "0"
