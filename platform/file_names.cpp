#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <cstring>

int MaxFileNameBytes(const QString& folder) {
    QString level = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(level).isDir() && level != QStringLiteral("/"))
        level = QFileInfo(level).path();
    const long max = ::pathconf(EncodeFileName(level).constData(), _PC_NAME_MAX);
    return max > 0 && max < INT_MAX ? int(max) : NAME_MAX;
}

bool FileNameFits(const QString& folder, const QString& name) {
    return EncodeFileName(name).size() <= MaxFileNameBytes(folder);
}

namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), with its
// code point; 0 when the bytes there are not one (overlong forms and
// surrogates included).
int Utf8Sequence(const unsigned char* p, qsizetype n, char32_t* cp) {
    const unsigned char b = p[0];
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b < 0x80) {
        *cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return len;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = Utf8Sequence(p + i, n - i, &cp);
        if (len == 0) {
            out += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

QByteArray EncodeFileName(const QString& name) {
    bool surrogates = false;
    for (const QChar c : name) surrogates = surrogates || c.isSurrogate();
    if (!surrogates) return name.toUtf8();
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            out += QString(name.mid(i, 2)).toUtf8();
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);  // a byte kept as it was read
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    return out;
}

QStringList FolderEntries(const QString& folder) {
    QStringList names;
    DIR* dir = ::opendir(EncodeFileName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names << DecodeFileName(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

bool IsFolder(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

bool RemoveFile(const QString& path) {
    return !path.isEmpty() && ::unlink(EncodeFileName(path).constData()) == 0;
}

QString CanonicalPath(const QString& path) {
    if (path.isEmpty()) return QString();
    char* resolved = ::realpath(EncodeFileName(path).constData(), nullptr);
    if (!resolved) return QString();
    const QString out = DecodeFileName(QByteArray(resolved));
    std::free(resolved);
    return out;
}
