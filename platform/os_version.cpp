#include "platform/os_version.h"

#include <sys/utsname.h>

namespace {

// The decimal number at pos, moving pos past it; 0 when there is none.
int ReadNumber(const QString& text, int& pos) {
    int value = 0;
    while (pos < text.size() && text[pos].isDigit() && value < 100000)
        value = value * 10 + text[pos++].digitValue();
    return value;
}

}  // namespace

OsVersion ParseKernelRelease(const QString& release) {
    OsVersion v;
    int pos = 0;
    v.major = ReadNumber(release, pos);
    if (pos < release.size() && release[pos] == QLatin1Char('.')) {
        ++pos;
        v.minor = ReadNumber(release, pos);
    }
    return v;
}

OsVersion CurrentOsVersion() {
    struct utsname u {};
    if (uname(&u) != 0) return {};
    return ParseKernelRelease(QString::fromLatin1(u.release));
}
