// Feeds arbitrary bytes to the record file reader. The bytes are not copied,
// so any read outside them is caught by AddressSanitizer. Bytes that do not
// load give one of the reader's two messages (files of a later version, and
// every damaged or truncated file); a file that loads must come back the
// same after writing and reading it again.

#include <cstdlib>
#include <cstring>

#include "engine/record/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    EventList events;
    QString description, error;
    if (!ParseRecordFile(bytes, events, description, error, "Orrindel")) {
        static const QString kInvalid = QStringLiteral("Invalid file format.");
        static const QString kVersion = QStringLiteral(
            "Can not load this version of Mouse Record File. You may need to update Orrindel "
            "to the latest version.");
        if (error != kInvalid && error != kVersion) std::abort();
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
