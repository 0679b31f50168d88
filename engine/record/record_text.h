#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "engine/record/record_file.h"

// The text form of a record file: a person can read it, change it in any
// editor and turn it back into a record. UTF-8, one item a line, "#" starts
// a comment (outside quotes). The head:
//
//   magic ORRK                       the file's four magic bytes (or 0x + 8 hex digits)
//   version 2
//   description "first line\r\n"     one line each; the lines are joined as they stand
//   description "second line"
//
// then one event a line: the delay (milliseconds to wait after the event,
// before the next one), the kind, and what the kind needs:
//
//   12 Move 640 400                  x y (also LeftDown ... RightUp)
//   0 Wheel 640 400 -120             x y delta
//   80 KeyDown Return 13             key name and virtual-key code (either alone will
//                                    do; a number alone is a code: the digit 7 is "7 55")
//   0 11 5 6 7                       a kind by number (10 and above): x y wheel
//
// A wheel delta on an event of another kind is written "wheel=N" at the end.
// Strings take \\ \" \r \n \t and \uXXXX (a UTF-16 code unit).
//
// A file whose bytes are not what the writer makes (an older version's
// single-byte description, another header text, bytes after the events)
// gets lines that keep those bytes, so that every file the reader accepts
// comes back byte for byte:
//
//   length N, capacity N, chunks N   the header's fields when they differ
//   header-chunk TYPE HEX            the first chunk's type and payload
//   description-bytes HEX            the description chunk's payload
//   tail HEX                         whatever follows the events
//
// HEX is two hex digits a byte, "-" for none.

// The text of a record file's bytes; nothing (with error set as the reader
// gives it) when the reader refuses them. program names the program in the
// version message and the text's first comment.
std::optional<QByteArray> RecordFileToText(const QByteArray& fileBytes, QString& error,
                                           const char* program = nullptr);

// Where a text form is wrong: its line (from 1) and what is wrong there.
struct RecordTextError {
    int line = 0;
    QString what;
};

// The record file a text form stands for; nothing, with error set, when a
// line is wrong. A text without a magic line takes the program's magic.
std::optional<QByteArray> RecordTextToFile(const QByteArray& text, RecordTextError& error,
                                           const char* magic = nullptr);

// The names the text form and the event editor give.
QString EventKindName(uint16_t kind);  // "Move", ..., "NoEvent"; the number above that
std::optional<uint16_t> EventKindFromName(const QString& name);  // a name or a number
// A virtual key's name ("A", "Return", "F5", "LShift"); empty when it has none.
QString VirtualKeyName(uint32_t vk);
std::optional<uint32_t> VirtualKeyFromName(const QString& name);

// The virtual-key code a key event carries (x low, y high 16 bits) and back.
inline uint32_t KeyCodeOf(const RecordEvent& e) {
    return uint32_t(uint16_t(e.x)) | (uint32_t(uint16_t(e.y)) << 16);
}
inline void SetKeyCode(RecordEvent& e, uint32_t code) {
    e.x = int16_t(uint16_t(code & 0xFFFF));
    e.y = int16_t(uint16_t(code >> 16));
}
inline bool IsKeyKind(uint16_t kind) {
    return kind == KeyDown || kind == KeyUp;
}
