#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <cstring>

// A field of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:",
// "RssAnon:"), or -1 when it cannot be read.
inline long long StatusKb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// Peak resident memory (VmHWM) starts again from the current one.
inline void ResetPeak() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}
