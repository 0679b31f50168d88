// The main window's repeat settings and the program's repeat section of the
// settings file (NoAct and OptimizeSpeed only where the window has their
// boxes): loaded at an interactive start and after a confirmed options dialog,
// saved when a repeat starts.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_window.h"
#include "platform/scan_int.h"

namespace {

// RepeatTimes and RepeatTime: 0 becomes 1; unreadable text leaves the field.
void LoadCount(const RepeatOptionKey& k, QLineEdit* field) {
    if (std::optional<int> v = ReadRepeatInt(k)) field->setText(QString::number(*v == 0 ? 1 : *v));
}

void LoadNumber(const RepeatOptionKey& k, QLineEdit* field) {
    if (std::optional<int> v = ReadRepeatInt(k)) field->setText(QString::number(*v));
}

// A field's number for saving: empty or unreadable gives def.
int SavedNumber(const QLineEdit* field, int def) {
    if (field->text().isEmpty()) return def;
    return ScanInt(field->text()).value_or(def);
}

// The repeat count and duration: 0 is written as 1.
int SavedCount(const QLineEdit* field) {
    const int n = SavedNumber(field, 1);
    return n == 0 ? 1 : n;
}

}  // namespace

void RecorderWindow::LoadRepeatOptions() {
    const QString type = ReadRepeatOption(kOptRepeatType);
    SetModeButtons(type == QLatin1String(kRepeatTypeOnce), type == QLatin1String(kRepeatTypeTimes),
                   type == QLatin1String(kRepeatTypeTime));
    LoadCount(kOptRepeatTimes, repeatCount_);
    LoadCount(kOptRepeatTime, duration_);
    if (std::optional<int> unit = ReadRepeatInt(kOptRepeatTimeType)) {
        // An index outside the list leaves no entry selected.
        durationUnit_->setCurrentIndex(*unit >= 0 && *unit < durationUnit_->count() ? *unit : -1);
    }
    shutdown_->setChecked(ReadRepeatFlag(kOptShutdown));
    if (noActivate_) noActivate_->setChecked(ReadRepeatFlag(kOptNoAct));
    delayOn_->setChecked(ReadRepeatFlag(kOptDelay));
    LoadNumber(kOptDelayHour, delayHours_);
    LoadNumber(kOptDelayMin, delayMinutes_);
    LoadNumber(kOptDelaySec, delaySeconds_);
    randomDelay_->setChecked(ReadRepeatFlag(kOptRandDelay));
    if (std::optional<int> speed = ReadRepeatInt(kOptSpeed)) speed_->setValue(*speed);
    const QString record = ReadRepeatOption(kOptRecord);
    if (!record.isEmpty()) {
        for (int i = 0; i < RecordCount(); ++i) {
            if (SameLocation(RecordLocation(i), record)) {
                SelectRecordRow(i);
                break;
            }
        }
    }
    if (optimize_) optimize_->setChecked(ReadRepeatFlag(kOptOptimizeSpeed));
}

void RecorderWindow::SaveRepeatOptions() {
    const char* type = modeOnce_->isChecked()      ? kRepeatTypeOnce
                       : modeTimes_->isChecked()   ? kRepeatTypeTimes
                       : modeForTime_->isChecked() ? kRepeatTypeTime
                                                   : "";
    // One save is one replacement of the file: never some options new and
    // the rest old. Options the program's window lacks are not written.
    RepeatOptionValues values = {
        {kOptRepeatType, QLatin1String(type)},
        {kOptRepeatTimes, RepeatIntText(SavedCount(repeatCount_))},
        {kOptRepeatTime, RepeatIntText(SavedCount(duration_))},
        {kOptRepeatTimeType, RepeatIntText(durationUnit_->currentIndex())},
        {kOptShutdown, RepeatFlagText(shutdown_->isChecked())},
    };
    if (noActivate_) values.push_back({kOptNoAct, RepeatFlagText(noActivate_->isChecked())});
    values.insert(values.end(), {
                                    {kOptDelay, RepeatFlagText(delayOn_->isChecked())},
                                    {kOptDelayHour, RepeatIntText(SavedNumber(delayHours_, 0))},
                                    {kOptDelayMin, RepeatIntText(SavedNumber(delayMinutes_, 0))},
                                    {kOptDelaySec, RepeatIntText(SavedNumber(delaySeconds_, 0))},
                                    {kOptRandDelay, RepeatFlagText(randomDelay_->isChecked())},
                                    {kOptSpeed, RepeatIntText(speed_->value())},
                                });
    const int row = SelectedRecord();
    if (row >= 0) values.push_back({kOptRecord, RecordLocation(row)});
    if (optimize_) values.push_back({kOptOptimizeSpeed, RepeatFlagText(optimize_->isChecked())});
    WriteRepeatOptions(values);
}
