#include "engine/keypress/key_settings.h"

#include "engine/keypress/key_list.h"
#include "platform/profile.h"

namespace {

const QString kSection = QStringLiteral("Option");

QString Get(const QString& key, const QString& def, const QString& file) {
    return ProfileGetString(kSection, key, def, file);
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

const QStringList& DelayUnitNames() {
    static const QStringList names = {QStringLiteral("ms"), QStringLiteral("second"),
                                      QStringLiteral("minute"), QStringLiteral("hour")};
    return names;
}

KeySettings LoadKeySettings(const QString& file) {
    KeySettings s;
    s.keyIndex = FindKeyListItem(Get(QStringLiteral("Key"), QString(), file));
    s.alt = Get(QStringLiteral("Alt"), QStringLiteral("0"), file) == QLatin1String("1");
    s.ctrl = Get(QStringLiteral("Ctrl"), QStringLiteral("0"), file) == QLatin1String("1");
    s.shift = Get(QStringLiteral("Shift"), QStringLiteral("0"), file) == QLatin1String("1");
    s.hold = Get(QStringLiteral("Press"), QStringLiteral("Hold"), file) == QLatin1String("Hold");
    s.interval = Get(QStringLiteral("Interval"), QStringLiteral("1000"), file);
    if (s.interval.isEmpty()) s.interval = QStringLiteral("1000");
    const int unit =
        DelayUnitNames().indexOf(Get(QStringLiteral("TimeUnit"), QStringLiteral("ms"), file));
    s.timeUnit = unit < 0 ? 0 : unit;
    return s;
}

bool SaveKeySettings(const KeySettings& s, const QString& file) {
    const std::vector<KeyListItem>& keys = KeyList();
    const QString key = s.keyIndex >= 0 && size_t(s.keyIndex) < keys.size()
                            ? keys[size_t(s.keyIndex)].text
                            : QString();
    const QString unit = s.timeUnit >= 0 && s.timeUnit < DelayUnitNames().size()
                             ? DelayUnitNames()[s.timeUnit]
                             : QString();
    bool ok = ProfileWriteString(kSection, QStringLiteral("Key"), key, file);
    ok &= ProfileWriteString(kSection, QStringLiteral("Alt"), Flag(s.alt), file);
    ok &= ProfileWriteString(kSection, QStringLiteral("Ctrl"), Flag(s.ctrl), file);
    ok &= ProfileWriteString(kSection, QStringLiteral("Shift"), Flag(s.shift), file);
    ok &= ProfileWriteString(kSection, QStringLiteral("Interval"), s.interval, file);
    ok &= ProfileWriteString(kSection, QStringLiteral("TimeUnit"), unit, file);
    ok &= ProfileWriteString(kSection, QStringLiteral("Press"),
                             s.hold ? QStringLiteral("Hold") : QStringLiteral("Delay"), file);
    return ok;
}
