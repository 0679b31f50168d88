// Feeds arbitrary bytes to the ELF version reader as an executable file: it
// never reads outside them, and a version it returns has four parts that
// fit 16 bits.

#include <cstdlib>

#include "platform/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const VersionInfo v = ParseVersionInfo(bytes);
    if (v.text.size() > 64) std::abort();
    if (v.valid) {
        for (unsigned part : v.parts)
            if (part > 0xFFFF) std::abort();
        if (v.Dotted().count('.') != 3) std::abort();
    } else if (!v.Dotted().isEmpty()) {
        std::abort();
    }
    return 0;
}
