// Feeds arbitrary bytes to the profile reader and writer as a settings file:
// reading never fails, a written key reads back, and a key elsewhere keeps
// its value.

#include <cstdlib>

#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString other = ProfileGetStringFromBytes(bytes, "OrrindelOpt", "Record", "<none>");
    ProfileGetStringFromBytes(bytes, "Option", "HK_StartRecord", "");

    const std::optional<QByteArray> written =
        ProfileSetStringInBytes(bytes, "Option", "HK_StartRecord", "7A,3");
    if (!written) std::abort();
    if (ProfileGetStringFromBytes(*written, "option", "hk_startrecord", "") != "7A,3") std::abort();
    if (ProfileGetStringFromBytes(*written, "OrrindelOpt", "Record", "<none>") != other)
        std::abort();
    return 0;
}
