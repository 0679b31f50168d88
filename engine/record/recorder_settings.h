#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "engine/record/recorder_identity.h"
#include "platform/program_folders.h"

// The process-wide folders and paths of a recorder program, fixed at start-up
// (the records folder may later be changed by the options dialog), and the
// settings file's keys read and written one at a time with no cache.

struct RecorderFolders : ProgramFolders {
    QString recordsFolder;  // RecordDirectory, else <documents>/Velquin/Records
    int osMajor = 0;        // kernel version, major and minor
    int osMinor = 0;
};

RecorderFolders& Folders();

// Section names.
inline constexpr const char* kSectionOption = "Option";
// The repeat options' section is the program's (RecorderIdentity::repeatSection).

// Reads key from section Option as "%X,%X"; the defaults unless exactly two
// numbers are found.
HotkeyValue ReadHotkey(const QString& key, unsigned defVk, unsigned defMods);
// One of the program's hotkeys (the frame's RecorderIdentity::startRecord and the others): read
// as above, or its fixed value where the program's hotkeys are not settings.
HotkeyValue ReadHotkey(const HotkeySetting& s);
// Writes "%X,%X" into section Option.
void WriteHotkey(const QString& key, unsigned vk, unsigned mods);

// Plain access to the settings file (Folders().settingsFile).
QString ReadSetting(const QString& section, const QString& key, const QString& def = QString());
void WriteSetting(const QString& section, const QString& key, const QString& value);

// Flags: exactly "1" is set; anything else, a missing key too, is not.
bool ReadFlag(const QString& section, const QString& key);
void WriteFlag(const QString& section, const QString& key, bool on);

// Integers: written with "%d", read like "%d" (ScanInt, platform/scan_int.h).
// The key's value parsed as an integer; def (as text) stands in for a
// missing key, so a missing key gives def and a malformed one nothing.
std::optional<int> ReadInt(const QString& section, const QString& key, int def);
void WriteInt(const QString& section, const QString& key, int value);

// A flag whose missing key counts as def (exactly "1" is set otherwise).
bool ReadFlag(const QString& section, const QString& key, bool def);

// Keys of section Option besides the hotkeys.
inline constexpr const char* kKeyRecordDirectory = "RecordDirectory";  // path text, default empty
inline constexpr const char* kKeyMoveNoStop = "MoveNoStop";            // flag, see MoveNoStop()
inline constexpr const char* kKeyNoProgWnd = "NoProgWnd";              // flag, default not set
inline constexpr const char* kKeyUserCtrlTip = "UserCtrlTip";          // flag, set unless "0"

// Keys of the repeat options' section (the repeat settings of the main window), in
// the order they are read and written, each with its default as stored.
struct RepeatOptionKey {
    const char* key;
    const char* def;
};
inline constexpr RepeatOptionKey kOptRepeatType{"RepeatType", "Once"};  // "Once", "Times", "Time"
inline constexpr RepeatOptionKey kOptRepeatTimes{"RepeatTimes", "1"};   // integer, 0 means 1
inline constexpr RepeatOptionKey kOptRepeatTime{"RepeatTime", "1"};     // integer, 0 means 1
inline constexpr RepeatOptionKey kOptRepeatTimeType{"RepeatTimeType", "2"};  // 0 ms .. 3 hour
inline constexpr RepeatOptionKey kOptShutdown{"Shutdown", "0"};              // flag
inline constexpr RepeatOptionKey kOptNoAct{"NoAct", "0"};                    // flag
inline constexpr RepeatOptionKey kOptDelay{"Delay", "0"};                    // flag
inline constexpr RepeatOptionKey kOptDelayHour{"DelayHour", "0"};            // integer
inline constexpr RepeatOptionKey kOptDelayMin{"DelayMin", "0"};              // integer
inline constexpr RepeatOptionKey kOptDelaySec{"DelaySec", "0"};              // integer
inline constexpr RepeatOptionKey kOptRandDelay{"RandDelay", "0"};            // flag
inline constexpr RepeatOptionKey kOptSpeed{"Speed", "5"};                    // integer 0..10
inline constexpr RepeatOptionKey kOptRecord{"Record", ""};                 // path of the selection
inline constexpr RepeatOptionKey kOptOptimizeSpeed{"OptimizeSpeed", "1"};  // flag
inline constexpr RepeatOptionKey kRepeatOptionKeys[] = {
    kOptRepeatType, kOptRepeatTimes, kOptRepeatTime, kOptRepeatTimeType, kOptShutdown,
    kOptNoAct,      kOptDelay,       kOptDelayHour,  kOptDelayMin,       kOptDelaySec,
    kOptRandDelay,  kOptSpeed,       kOptRecord,     kOptOptimizeSpeed,
};
// The words of RepeatType (compared with case).
inline constexpr const char* kRepeatTypeOnce = "Once";
inline constexpr const char* kRepeatTypeTimes = "Times";
inline constexpr const char* kRepeatTypeTime = "Time";

// A repeat option of the repeat options' section read with its default: as text, as
// a flag, and as an integer (nothing when the value is not a number).
QString ReadRepeatOption(const RepeatOptionKey& k);
bool ReadRepeatFlag(const RepeatOptionKey& k);
std::optional<int> ReadRepeatInt(const RepeatOptionKey& k);
void WriteRepeatOption(const RepeatOptionKey& k, const QString& value);
void WriteRepeatFlag(const RepeatOptionKey& k, bool on);
void WriteRepeatInt(const RepeatOptionKey& k, int value);

// Several repeat options written at once, in one replacement of the settings
// file, so that a crash leaves all of them old or all new. Values are in
// their stored form (RepeatFlagText, RepeatIntText for flags and integers).
using RepeatOptionValues = std::vector<std::pair<RepeatOptionKey, QString>>;
void WriteRepeatOptions(const RepeatOptionValues& values);
QString RepeatFlagText(bool on);
QString RepeatIntText(int value);

// Options of section Option.
bool MoveNoStop();   // MoveNoStop; a missing key: EngineIdentity().moveNoStopByDefault
bool NoProgWnd();    // NoProgWnd
bool UserCtrlTip();  // UserCtrlTip: set unless exactly "0"
