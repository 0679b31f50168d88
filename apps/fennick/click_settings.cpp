// Fennick's settings: section Option of its settings file, loaded into the
// window at start-up and saved from it by Start. Texts are compared exactly,
// with case.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/profile.h"
#include "platform/scan_int.h"

namespace {

const QString kSection = QStringLiteral("Option");

QString Read(const char* key, const char* def) {
    return ProfileGetString(kSection, QLatin1String(key), QLatin1String(def),
                            AutoInputFolders().settingsFile);
}

void Write(const char* key, const QString& value) {
    ProfileWriteString(kSection, QLatin1String(key), value, AutoInputFolders().settingsFile);
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A stored list index read as "%d"; unreadable or not below count (compared
// unsigned, so negative values too) gives def.
int ReadIndex(const char* key, const char* stored, int count, int unreadable, int def) {
    const uint32_t v = uint32_t(ScanInt(Read(key, stored)).value_or(unreadable));
    return v < uint32_t(count) ? int(v) : def;
}

}  // namespace

void ClickerWindow::LoadClickSettings() {
    noActivate_->setChecked(Read("NoActivate", "0") == QLatin1String("1"));
    SetCountRadios(Read("ClickCountType", "FixedCount") != QLatin1String("ForTime"));

    const QString count = Read("ClickCount", "0");
    count_->setText(count == QLatin1String("0") ? QStringLiteral("100") : count);
    const QString duration = Read("ForTime", "0");
    duration_->setText(duration == QLatin1String("0") ? QStringLiteral("1") : duration);
    timeUnit_->setCurrentIndex(ReadIndex("ForTimeType", "2", 4, 2, 2));

    const QString interval = Read("Interval", "1000");
    interval_->setText(interval.isEmpty() ? QStringLiteral("1000") : interval);
    mouse_->setCurrentIndex(ReadIndex("Mouse", "0", kMouseButtonCount, 0, 0));
    action_->setCurrentIndex(ReadIndex("Action", "0", kClickActionCount, 0, 0));

    // 0 the cursor, 1 a fixed point; any other number selects neither.
    const int point = ScanInt(Read("ClickPoint", "0")).value_or(0);
    SetClickPointRadios(point == 0, point == 1);

    const QString x = Read("FixedX", "1000");
    fixedX_->setText(x.isEmpty() ? QStringLiteral("1000") : x);
    const QString y = Read("FixedY", "500");
    fixedY_->setText(y.isEmpty() ? QStringLiteral("500") : y);
    moveToFixed_->setChecked(Read("FixedMoveMouse", "1") == QLatin1String("1"));
}

void ClickerWindow::SaveClickSettings() {
    Write("NoActivate", Flag(noActivate_->isChecked()));
    Write("ClickCountType",
          countMode_->isChecked() ? QStringLiteral("FixedCount") : QStringLiteral("ForTime"));
    Write("ClickCount", count_->text().isEmpty() ? QStringLiteral("100") : count_->text());
    Write("ForTime", duration_->text().isEmpty() ? QStringLiteral("1") : duration_->text());
    Write("ForTimeType", QString::number(timeUnit_->currentIndex()));
    Write("Interval", interval_->text());
    Write("Mouse", QString::number(mouse_->currentIndex()));
    Write("Action", QString::number(action_->currentIndex()));
    Write("ClickPoint", cursorMode_->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    Write("FixedX", fixedX_->text());
    Write("FixedY", fixedY_->text());
    Write("FixedMoveMouse", Flag(moveToFixed_->isChecked()));
}
