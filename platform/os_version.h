#pragma once

#include <QString>

// The operating system's version as a major and a minor number: those of the
// running kernel (uname), for instance 6 and 1 for "6.1.0-18-amd64".
struct OsVersion {
    int major = 0;
    int minor = 0;
};

OsVersion CurrentOsVersion();

// The leading "major.minor" of a kernel release text; zeros where a number is
// missing.
OsVersion ParseKernelRelease(const QString& release);
