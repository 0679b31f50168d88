// Feeds arbitrary bytes to the record file reader. The bytes are not copied,
// so any read outside them is caught by AddressSanitizer. Bytes that do not
// load give one of the reader's three messages (not a record, a later
// version, damaged at an offset inside the bytes); a file that loads must
// come back the same after writing and reading it again.

#include <QRegularExpression>

#include <cstdlib>
#include <cstring>

#include "engine/record/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    EventList events;
    QString description, error;
    if (!ParseRecordFile(bytes, events, description, error, "Orrindel")) {
        static const QString kNotARecord =
            QStringLiteral("The record is not a record file of Orrindel.");
        static const QRegularExpression kVersion(QStringLiteral(
            "^Can not load the record: it was written in a newer version \\(([0-9]+)\\) of the "
            "Mouse Record File format\\. You may need to update Orrindel to the latest "
            "version\\.$"));
        static const QRegularExpression kDamaged(
            QStringLiteral("^The record is damaged at offset ([0-9]+) and can not be read\\.$"));
        if (error == kNotARecord) return 0;
        if (const QRegularExpressionMatch m = kVersion.match(error); m.hasMatch()) {
            if (m.captured(1).toULongLong() <= 2) std::abort();
            return 0;
        }
        const QRegularExpressionMatch m = kDamaged.match(error);
        if (!m.hasMatch() || m.captured(1).toULongLong() > size) std::abort();
        return 0;
    }
    const std::optional<QByteArray> written = BuildRecordFile(description, events, "ORRK");
    if (!written) std::abort();
    EventList again;
    QString againDescription;
    if (!ParseRecordFile(*written, again, againDescription, error, "Orrindel")) std::abort();
    if (againDescription != description || again.Count() != events.Count()) std::abort();
    if (events.Count() > 0 && std::memcmp(again.Data(), events.Data(),
                                          sizeof(RecordEvent) * size_t(events.Count())) != 0) {
        std::abort();
    }
    return 0;
}
