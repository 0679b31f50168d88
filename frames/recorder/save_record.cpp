#include "frames/recorder/save_record.h"

#include "ui/message_box.h"

bool SaveRecordOrTell(QWidget* parent, const QString& path, const QString& description,
                      const EventList& events, const char* magic) {
    QString error;
    if (SaveRecordFile(path, description, events, &error, magic)) return true;
    ShowMessageBox(parent, error);
    return false;
}
