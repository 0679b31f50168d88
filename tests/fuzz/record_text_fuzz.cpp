// Feeds arbitrary bytes to the text form of records, both ways. As a record
// file: one the reader takes must come back byte for byte through its text.
// As a text: a text that is taken must give a file the reader takes, whose
// text gives that file again; one that is refused names a line of it.

#include <cstdlib>

#include "engine/record/record_file.h"
#include "engine/record/record_text.h"

namespace {

void SameThroughText(const QByteArray& file) {
    QString error;
    const std::optional<QByteArray> text = RecordFileToText(file, error, "Orrindel");
    if (!text) std::abort();
    RecordTextError wrong;
    const std::optional<QByteArray> back = RecordTextToFile(*text, wrong, "ORRK");
    if (!back || *back != file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    EventList events;
    QString description, error;
    if (ParseRecordFile(bytes, events, description, error, "Orrindel"))
        SameThroughText(QByteArray(bytes.constData(), bytes.size()));

    RecordTextError wrong;
    const std::optional<QByteArray> file = RecordTextToFile(bytes, wrong, "ORRK");
    if (!file) {
        if (wrong.line < 1 || wrong.what.isEmpty()) std::abort();
        return 0;
    }
    if (!ParseRecordFile(*file, events, description, error, "Orrindel")) std::abort();
    SameThroughText(*file);
    return 0;
}
