#pragma once

#include <QString>

// Text in the 8-bit code page of Windows' western locale (Windows-1252), as
// older record files and hand-made settings files hold it: Latin-1 with the
// extra characters of 0x80-0x9F (euro sign, curly quotes, dashes, ...). The
// five bytes that code page leaves undefined map to the same code points as
// in Latin-1, as Windows maps them.
QString DecodeAnsi(const char* data, qsizetype size);
