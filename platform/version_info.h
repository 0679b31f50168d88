#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The product version compiled into every executable of the suite as an ELF
// note (name "Velquin", type 1, the text "a.b.c.d"), read back from the file
// by parsing it, never by running it.
struct VersionInfo {
    bool valid = false;               // a note with four numbers was found
    QString text;                     // the note's text as stored
    std::array<unsigned, 4> parts{};  // a, b, c, d (each 0..65535)

    // "%d.%d.%d.%d" of the four parts; empty when not valid.
    QString Dotted() const;
};

// The product version of an executable file (64- or 32-bit ELF, either byte
// order). Not valid when the file is missing, is no ELF file, is damaged or
// has no version note.
VersionInfo ReadVersionInfo(const QString& path);

// The same on a file's bytes in memory.
VersionInfo ParseVersionInfo(const QByteArray& bytes);

// The product version of the running program.
VersionInfo ProductVersion();
