#include "engine/record/recorder_settings.h"

#include <cstdint>

#include "platform/profile.h"
#include "platform/scan_int.h"

namespace {

// The blanks "%X" skips.
bool IsScanBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// One "%X" conversion starting at pos: blanks, an optional sign, an optional
// 0x, hexadecimal digits. Advances pos past the number; nothing when no
// digit is there. Too large a number gives the largest.
std::optional<unsigned> ScanHex(const QString& s, qsizetype& pos) {
    qsizetype i = pos;
    while (i < s.size() && IsScanBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        HexDigit(s[i + 2]) >= 0) {
        i += 2;
    }
    if (i >= s.size() || HexDigit(s[i]) < 0) return std::nullopt;
    uint64_t value = 0;
    for (; i < s.size() && HexDigit(s[i]) >= 0; ++i) {
        value = value * 16 + uint64_t(HexDigit(s[i]));
        if (value > UINT32_MAX) value = UINT32_MAX + uint64_t(1);
    }
    pos = i;
    unsigned result = value > UINT32_MAX ? UINT32_MAX : unsigned(value);
    return negative ? 0u - result : result;
}

QString Settings() {
    return Folders().settingsFile;
}

}  // namespace

RecorderFolders& Folders() {
    static RecorderFolders folders;
    return folders;
}

HotkeyValue ReadHotkey(const QString& key, unsigned defVk, unsigned defMods) {
    const QString text = ReadSetting(kSectionOption, key);
    qsizetype pos = 0;
    const std::optional<unsigned> vk = ScanHex(text, pos);
    if (!vk || pos >= text.size() || text[pos] != ',') return {defVk, defMods};
    ++pos;
    const std::optional<unsigned> mods = ScanHex(text, pos);
    if (!mods) return {defVk, defMods};
    return {*vk, *mods};
}

HotkeyValue ReadHotkey(const HotkeySetting& s) {
    if (!EngineIdentity().hotkeysFromSettings) return s.def;
    return ReadHotkey(s.key, s.def.vk, s.def.mods);
}

void WriteHotkey(const QString& key, unsigned vk, unsigned mods) {
    WriteSetting(kSectionOption, key,
                 QString::number(vk, 16).toUpper() + "," + QString::number(mods, 16).toUpper());
}

QString ReadSetting(const QString& section, const QString& key, const QString& def) {
    return ProfileGetString(section, key, def, Settings());
}

void WriteSetting(const QString& section, const QString& key, const QString& value) {
    // A failed write is not reported: the option simply does not persist.
    ProfileWriteString(section, key, value, Settings());
}

bool ReadFlag(const QString& section, const QString& key) {
    return ReadFlag(section, key, false);
}

bool ReadFlag(const QString& section, const QString& key, bool def) {
    return ReadSetting(section, key, def ? "1" : "0") == "1";
}

void WriteFlag(const QString& section, const QString& key, bool on) {
    WriteSetting(section, key, on ? "1" : "0");
}

std::optional<int> ReadInt(const QString& section, const QString& key, int def) {
    return ScanInt(ReadSetting(section, key, QString::number(def)));
}

void WriteInt(const QString& section, const QString& key, int value) {
    WriteSetting(section, key, QString::number(value));
}

QString ReadRepeatOption(const RepeatOptionKey& k) {
    return ReadSetting(EngineIdentity().repeatSection, k.key, k.def);
}

bool ReadRepeatFlag(const RepeatOptionKey& k) {
    return ReadRepeatOption(k) == "1";
}

std::optional<int> ReadRepeatInt(const RepeatOptionKey& k) {
    return ScanInt(ReadRepeatOption(k));
}

void WriteRepeatOption(const RepeatOptionKey& k, const QString& value) {
    WriteSetting(EngineIdentity().repeatSection, k.key, value);
}

void WriteRepeatFlag(const RepeatOptionKey& k, bool on) {
    WriteFlag(EngineIdentity().repeatSection, k.key, on);
}

void WriteRepeatInt(const RepeatOptionKey& k, int value) {
    WriteInt(EngineIdentity().repeatSection, k.key, value);
}

void WriteRepeatOptions(const RepeatOptionValues& values) {
    std::vector<ProfileChange> changes;
    changes.reserve(values.size());
    for (const auto& [k, value] : values)
        changes.push_back({EngineIdentity().repeatSection, QString::fromLatin1(k.key), value});
    // A failed write is not reported, as for single keys.
    ProfileWriteStrings(changes, Settings());
}

QString RepeatFlagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString RepeatIntText(int value) {
    return QString::number(value);
}

bool MoveNoStop() {
    return ReadFlag(kSectionOption, kKeyMoveNoStop, EngineIdentity().moveNoStopByDefault);
}

bool NoProgWnd() {
    return ReadFlag(kSectionOption, kKeyNoProgWnd);
}

bool UserCtrlTip() {
    return ReadSetting(kSectionOption, kKeyUserCtrlTip) != "0";
}
