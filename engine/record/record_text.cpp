#include "engine/record/record_text.h"

#include <QList>
#include <QStringDecoder>

#include <cctype>
#include <cstring>
#include <vector>

#include "engine/record/recorder_identity.h"

namespace {

constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kChunkHeadSize = 8;
constexpr uint32_t kBufferStep = 4096;

constexpr const char* kKindNames[] = {"Move",     "LeftDown",  "LeftUp",  "MiddleDown",
                                      "MiddleUp", "RightDown", "RightUp", "Wheel",
                                      "KeyDown",  "KeyUp",     "NoEvent"};

struct KeyNameRow {
    uint32_t vk;
    const char* name;
};

// Names without blanks, so that each is one word of a line.
constexpr KeyNameRow kKeyNames[] = {
    {0x01, "LButton"},     {0x02, "RButton"},   {0x03, "Cancel"},       {0x04, "MButton"},
    {0x05, "XButton1"},    {0x06, "XButton2"},  {0x08, "Backspace"},    {0x09, "Tab"},
    {0x0C, "Clear"},       {0x0D, "Return"},    {0x10, "Shift"},        {0x11, "Ctrl"},
    {0x12, "Alt"},         {0x13, "Pause"},     {0x14, "CapsLock"},     {0x1B, "Escape"},
    {0x20, "Space"},       {0x21, "PageUp"},    {0x22, "PageDown"},     {0x23, "End"},
    {0x24, "Home"},        {0x25, "Left"},      {0x26, "Up"},           {0x27, "Right"},
    {0x28, "Down"},        {0x29, "Select"},    {0x2A, "Print"},        {0x2B, "Execute"},
    {0x2C, "PrintScreen"}, {0x2D, "Insert"},    {0x2E, "Delete"},       {0x2F, "Help"},
    {0x5B, "LWin"},        {0x5C, "RWin"},      {0x5D, "Apps"},         {0x5F, "Sleep"},
    {0x6A, "NumMultiply"}, {0x6B, "NumAdd"},    {0x6C, "NumSeparator"}, {0x6D, "NumSubtract"},
    {0x6E, "NumDecimal"},  {0x6F, "NumDivide"}, {0x90, "NumLock"},      {0x91, "ScrollLock"},
    {0xA0, "LShift"},      {0xA1, "RShift"},    {0xA2, "LCtrl"},        {0xA3, "RCtrl"},
    {0xA4, "LAlt"},        {0xA5, "RAlt"},      {0xAD, "VolumeMute"},   {0xAE, "VolumeDown"},
    {0xAF, "VolumeUp"},    {0xB0, "MediaNext"}, {0xB1, "MediaPrev"},    {0xB2, "MediaStop"},
    {0xB3, "MediaPlay"},   {0xBA, "Semicolon"}, {0xBB, "Equals"},       {0xBC, "Comma"},
    {0xBD, "Minus"},       {0xBE, "Period"},    {0xBF, "Slash"},        {0xC0, "Backquote"},
    {0xDB, "LBracket"},    {0xDC, "Backslash"}, {0xDD, "RBracket"},     {0xDE, "Quote"},
    {0xDF, "Oem8"},        {0xE2, "Oem102"},
};

QByteArray ProgramOr(const char* program) {
    return program ? QByteArray(program) : EngineIdentity().programName.toUtf8();
}

QByteArray MagicOr(const char* magic) {
    const QByteArray m = magic ? QByteArray(magic) : EngineIdentity().recordMagic.toLatin1();
    return m.leftJustified(4, '\0', true);
}

uint32_t U32At(const QByteArray& b, qsizetype at) {
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

void AppendU32(QByteArray& b, uint32_t v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
}

uint32_t CapacityFor(uint64_t length) {
    return uint32_t((length + kBufferStep - 1) / kBufferStep * kBufferStep);
}

QByteArray Utf16Payload(const QString& text) {
    QByteArray out(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    out.append(2, '\0');
    return out;
}

QByteArray StandardHeaderPayload() {
    QByteArray field(112, '\0');
    const QString text = QString::fromUtf16(kRecordHeaderText);
    std::memcpy(field.data(), text.utf16(), size_t(text.size()) * 2);
    return field;
}

QByteArray EndChunk() {
    QByteArray b;
    AppendU32(b, kChunkHeadSize);
    AppendU32(b, 1);
    return b;
}

// A string in quotes, with the escapes the reader takes; printable text as
// it stands (UTF-8), every control character and lone surrogate escaped.
QByteArray Quoted(QStringView s) {
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (u == '\\' || u == '"') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
        } else if (u < 0x20 || u == 0x7F || c.isSurrogate() || (u >= 0x80 && u < 0xA0)) {
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out.toUtf8();
}

// Bytes as hex digits, two a byte; none as "-".
QByteArray Hex(const QByteArray& b) {
    return b.isEmpty() ? QByteArray("-") : b.toHex();
}

QByteArray MagicText(const QByteArray& magic) {
    bool plain = true;
    for (char c : magic) plain = plain && c > 0x20 && c < 0x7F && c != '#' && c != '"';
    if (plain) return magic;
    return "0x" + magic.toHex();
}

QByteArray EventLine(const RecordEvent& e) {
    QByteArray line = QByteArray::number(e.delay).rightJustified(8, ' ');
    line += ' ';
    line += EventKindName(e.kind).toLatin1().leftJustified(10, ' ');
    line += ' ';
    bool wheelWritten = false;
    if (IsKeyKind(e.kind)) {
        const uint32_t code = KeyCodeOf(e);
        const QString name = VirtualKeyName(code);
        line +=
            (name.isEmpty() ? QByteArray("-") : name.toLatin1()) + ' ' + QByteArray::number(code);
    } else {
        line += QByteArray::number(e.x) + ' ' + QByteArray::number(e.y);
        if (e.kind >= Wheel && e.kind != KeyDown && e.kind != KeyUp) {
            line += ' ' + QByteArray::number(e.wheel);
            wheelWritten = true;
        }
    }
    if (!wheelWritten && e.wheel != 0) line += " wheel=" + QByteArray::number(e.wheel);
    line += '\n';
    return line;
}

// ---- reading the text ----

struct Line {
    int number = 0;
    QList<QString> words;  // a quoted string without its quotes, its escapes resolved
    QList<bool> quoted;    // which words were quoted
};

// Splits one line into words: blanks separate, "#" outside quotes ends it,
// a quoted string is one word with its escapes resolved.
bool SplitLine(const QString& text, Line& line, QString& what) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        // Every kind of blank separates (a form feed, a no-break space), as
        // it ends a word below.
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('#')) break;
        if (c == QLatin1Char('"')) {
            QString word;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = text[i++];
                if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (d != QLatin1Char('\\')) {
                    word += d;
                    continue;
                }
                if (i >= n) break;
                const QChar e = text[i++];
                switch (e.unicode()) {
                    case '\\':
                    case '"':
                        word += e;
                        break;
                    case 'r':
                        word += QLatin1Char('\r');
                        break;
                    case 'n':
                        word += QLatin1Char('\n');
                        break;
                    case 't':
                        word += QLatin1Char('\t');
                        break;
                    case 'u': {
                        bool ok = false;
                        const unsigned u = text.mid(i, 4).toUInt(&ok, 16);
                        if (!ok || text.mid(i, 4).size() != 4) {
                            what = QStringLiteral("\\u needs four hex digits");
                            return false;
                        }
                        word += QChar(char16_t(u));
                        i += 4;
                        break;
                    }
                    default:
                        what = QStringLiteral("unknown escape \\%1 in a string").arg(e);
                        return false;
                }
            }
            if (!closed) {
                what = QStringLiteral("a string without its closing quote");
                return false;
            }
            line.words << word;
            line.quoted << true;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('#') &&
               text[i] != QLatin1Char('"'))
            ++i;
        line.words << text.mid(start, i - start);
        line.quoted << false;
    }
    return true;
}

std::optional<int64_t> Integer(const QString& word) {
    bool ok = false;
    qlonglong v = 0;
    if (word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = word.mid(2).toLongLong(&ok, 16);
    else if (word.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive))
        v = -word.mid(3).toLongLong(&ok, 16);
    else
        v = word.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return int64_t(v);
}

bool IsNumber(const QString& word) {
    return Integer(word).has_value();
}

std::optional<QByteArray> FromHex(const QString& word) {
    if (word == QLatin1String("-")) return QByteArray();
    if (word.isEmpty() || word.size() % 2 != 0) return std::nullopt;
    for (QChar c : word) {
        if (c.unicode() > 0x7F || !std::isxdigit(c.toLatin1())) return std::nullopt;
    }
    return QByteArray::fromHex(word.toLatin1());
}

class TextReader {
  public:
    explicit TextReader(RecordTextError& error) : error_(error) {}

    bool Fail(int line, const QString& what) {
        error_.line = line;
        error_.what = what;
        return false;
    }

    bool Number(const Line& l, qsizetype at, const char* field, int64_t lo, int64_t hi,
                int64_t& out) {
        if (at >= l.words.size())
            return Fail(l.number, QStringLiteral("%1 is missing").arg(QLatin1String(field)));
        const std::optional<int64_t> v = l.quoted[at] ? std::nullopt : Integer(l.words[at]);
        if (!v)
            return Fail(l.number, QStringLiteral("%1 must be a number, not \"%2\"")
                                      .arg(QLatin1String(field), l.words[at]));
        if (*v < lo || *v > hi)
            return Fail(l.number, QStringLiteral("%1 %2 is out of range (%3 to %4)")
                                      .arg(QLatin1String(field))
                                      .arg(*v)
                                      .arg(lo)
                                      .arg(hi));
        out = *v;
        return true;
    }

    bool Event(const Line& l, RecordEvent& e) {
        int64_t v = 0;
        if (!Number(l, 0, "the delay", 0, UINT32_MAX, v)) return false;
        e.delay = uint32_t(v);
        if (l.words.size() < 2) return Fail(l.number, QStringLiteral("the kind is missing"));
        const std::optional<uint16_t> kind = EventKindFromName(l.words[1]);
        if (!kind || l.quoted[1])
            return Fail(l.number, QStringLiteral("unknown kind \"%1\"").arg(l.words[1]));
        e.kind = *kind;
        qsizetype next = 2;
        if (IsKeyKind(e.kind)) {
            if (!Key(l, e, next)) return false;
        } else {
            if (!Number(l, next++, "x", INT16_MIN, INT16_MAX, v)) return false;
            e.x = int16_t(v);
            if (!Number(l, next++, "y", INT16_MIN, INT16_MAX, v)) return false;
            e.y = int16_t(v);
            if (e.kind >= Wheel) {
                if (!Number(l, next++, "the wheel delta", INT16_MIN, INT16_MAX, v)) return false;
                e.wheel = int16_t(v);
            }
        }
        for (; next < l.words.size(); ++next) {
            const QString& w = l.words[next];
            if (!l.quoted[next] && w.startsWith(QLatin1String("wheel="))) {
                const std::optional<int64_t> d = Integer(w.mid(6));
                if (!d || *d < INT16_MIN || *d > INT16_MAX)
                    return Fail(l.number, QStringLiteral("wheel= needs a number from %1 to %2")
                                              .arg(INT16_MIN)
                                              .arg(INT16_MAX));
                e.wheel = int16_t(*d);
                continue;
            }
            return Fail(l.number, QStringLiteral("\"%1\" is more than a %2 event takes")
                                      .arg(w, EventKindName(e.kind)));
        }
        return true;
    }

    // A key: its name and code, the code alone or the name alone.
    bool Key(const Line& l, RecordEvent& e, qsizetype& next) {
        if (next >= l.words.size())
            return Fail(l.number, QStringLiteral("the key (a name or a code) is missing"));
        std::optional<uint32_t> byName;
        std::optional<uint32_t> byCode;
        auto codeAt = [&](qsizetype at) -> bool {
            int64_t v = 0;
            if (!Number(l, at, "the key code", 0, UINT32_MAX, v)) return false;
            byCode = uint32_t(v);
            return true;
        };
        const QString& first = l.words[next];
        const bool firstIsName =
            !IsNumber(first) || (next + 1 < l.words.size() && IsNumber(l.words[next + 1]) &&
                                 !l.words[next + 1].startsWith("wheel="));
        if (!firstIsName) {
            if (!codeAt(next++)) return false;
        } else {
            if (first != QLatin1String("-")) {
                byName = VirtualKeyFromName(first);
                if (!byName) return Fail(l.number, QStringLiteral("unknown key \"%1\"").arg(first));
            }
            ++next;
            if (next < l.words.size() && IsNumber(l.words[next]) && !l.quoted[next]) {
                if (!codeAt(next++)) return false;
            }
        }
        if (byName && byCode && *byName != *byCode)
            return Fail(l.number, QStringLiteral("the key %1 has the code %2, not %3")
                                      .arg(first)
                                      .arg(*byName)
                                      .arg(*byCode));
        if (!byName && !byCode)
            return Fail(l.number, QStringLiteral("a key without a name needs its code"));
        SetKeyCode(e, byCode ? *byCode : *byName);
        return true;
    }

  private:
    RecordTextError& error_;
};

}  // namespace

QString EventKindName(uint16_t kind) {
    if (kind < std::size(kKindNames)) return QString::fromLatin1(kKindNames[kind]);
    return QString::number(kind);
}

std::optional<uint16_t> EventKindFromName(const QString& name) {
    for (uint16_t k = 0; k < std::size(kKindNames); ++k) {
        if (name.compare(QLatin1String(kKindNames[k]), Qt::CaseInsensitive) == 0) return k;
    }
    bool ok = false;
    const uint v = name.toUInt(&ok, 10);
    if (ok && v <= 0xFFFF) return uint16_t(v);
    return std::nullopt;
}

QString VirtualKeyName(uint32_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return QString(QChar(char16_t(vk)));
    if (vk >= 0x60 && vk <= 0x69) return QStringLiteral("Num%1").arg(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return QStringLiteral("F%1").arg(vk - 0x6F);
    for (const KeyNameRow& r : kKeyNames) {
        if (r.vk == vk) return QString::fromLatin1(r.name);
    }
    return QString();
}

std::optional<uint32_t> VirtualKeyFromName(const QString& name) {
    if (name.size() == 1) {
        const char16_t c = QChar(name[0]).toUpper().unicode();
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return uint32_t(c);
    }
    bool ok = false;
    if (name.startsWith(QLatin1String("Num"), Qt::CaseInsensitive) && name.size() == 4) {
        const uint d = name.mid(3).toUInt(&ok);
        if (ok && d <= 9) return 0x60 + d;
    }
    if (name.startsWith(QLatin1Char('F'), Qt::CaseInsensitive) && name.size() <= 3) {
        const uint f = name.mid(1).toUInt(&ok);
        if (ok && f >= 1 && f <= 24) return 0x6F + f;
    }
    for (const KeyNameRow& r : kKeyNames) {
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return r.vk;
    }
    return std::nullopt;
}

std::optional<QByteArray> RecordFileToText(const QByteArray& bytes, QString& error,
                                           const char* program) {
    EventList events;
    QString description;
    if (!ParseRecordFile(bytes, events, description, error, ProgramOr(program).constData()))
        return std::nullopt;

    // Where the reader found the chunks; it checked that they lie inside.
    const uint32_t firstSize = U32At(bytes, kHeaderSize);
    const qsizetype textAt = kHeaderSize + firstSize;
    const uint32_t textSize = U32At(bytes, textAt);
    const qsizetype listAt = textAt + textSize;
    const qsizetype tailAt = listAt + U32At(bytes, listAt);

    QByteArray out;
    out += "# " + ProgramOr(program) +
           " record as text. One event a line: DELAY KIND and what the kind needs:\n"
           "#   DELAY Move|LeftDown|LeftUp|MiddleDown|MiddleUp|RightDown|RightUp X Y\n"
           "#   DELAY Wheel X Y DELTA        DELAY KeyDown|KeyUp KEY CODE\n"
           "# DELAY is the wait in milliseconds after the event. \"#\" starts a comment.\n";
    out += "magic " + MagicText(bytes.left(4)) + '\n';
    out += "version " + QByteArray::number(U32At(bytes, 4)) + '\n';

    const QByteArray tail = bytes.mid(tailAt);
    const uint64_t length = uint64_t(bytes.size());
    if (U32At(bytes, 8) != length) out += "length " + QByteArray::number(U32At(bytes, 8)) + '\n';
    if (U32At(bytes, 12) != CapacityFor(length))
        out += "capacity " + QByteArray::number(U32At(bytes, 12)) + '\n';
    if (U32At(bytes, 16) != 4) out += "chunks " + QByteArray::number(U32At(bytes, 16)) + '\n';
    const QByteArray firstPayload = bytes.mid(kHeaderSize + kChunkHeadSize, firstSize - 8);
    if (U32At(bytes, kHeaderSize + 4) != 4 || firstPayload != StandardHeaderPayload()) {
        out += "header-chunk " + QByteArray::number(U32At(bytes, kHeaderSize + 4)) + ' ' +
               Hex(firstPayload) + '\n';
    }

    // The description, a line of the text for each of its lines.
    qsizetype from = 0;
    do {
        qsizetype to = description.indexOf(QLatin1Char('\n'), from);
        to = to < 0 ? description.size() : to + 1;
        out += "description " + Quoted(QStringView(description).mid(from, to - from)) + '\n';
        from = to;
    } while (from < description.size());
    const QByteArray textPayload = bytes.mid(textAt + kChunkHeadSize, textSize - 8);
    if (textPayload != Utf16Payload(description))
        out += "description-bytes " + Hex(textPayload) + '\n';
    if (tail != EndChunk()) out += "tail " + Hex(tail) + '\n';

    uint64_t total = 0;
    for (int i = 0; i < events.Count(); ++i) total += events[i].delay;
    out += "# " + QByteArray::number(events.Count()) + " events, " +
           QByteArray::number(double(total) / 1000.0, 'f', 3) + " s\n";
    out.reserve(out.size() + qsizetype(events.Count()) * 36);
    for (int i = 0; i < events.Count(); ++i) out += EventLine(events[i]);
    return out;
}

std::optional<QByteArray> RecordTextToFile(const QByteArray& text, RecordTextError& error,
                                           const char* magic) {
    TextReader reader(error);
    QByteArray fileMagic = MagicOr(magic);
    uint32_t version = 2;
    std::optional<uint32_t> length, capacity, chunks;
    uint32_t firstType = 4;
    QByteArray firstPayload = StandardHeaderPayload();
    QString description;
    bool haveDescription = false;
    std::optional<QByteArray> descriptionBytes;
    int descriptionBytesLine = 0;
    QByteArray tail = EndChunk();
    std::vector<RecordEvent> events;
    bool inEvents = false;

    int number = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0) end = text.size();
        ++number;
        const QByteArray raw = text.mid(at, end - at);
        at = end + 1;
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString lineText = decode(raw);
        if (decode.hasError()) {
            reader.Fail(number, QStringLiteral("the line is not UTF-8 text"));
            return std::nullopt;
        }
        Line l;
        l.number = number;
        QString what;
        if (!SplitLine(lineText, l, what)) {
            reader.Fail(number, what);
            return std::nullopt;
        }
        if (l.words.isEmpty()) continue;
        const QString& key = l.words[0];
        if (!l.quoted[0] && IsNumber(key)) {
            RecordEvent e;
            if (!reader.Event(l, e)) return std::nullopt;
            events.push_back(e);
            inEvents = true;
            continue;
        }
        if (inEvents) {
            reader.Fail(number, QStringLiteral("\"%1\" after the first event: the head's lines "
                                               "come before the events")
                                    .arg(key));
            return std::nullopt;
        }
        auto one = [&](bool quoted) -> const QString* {
            if (l.words.size() != 2 || l.quoted[1] != quoted) {
                reader.Fail(number, quoted
                                        ? QStringLiteral("%1 takes one string in quotes").arg(key)
                                        : QStringLiteral("%1 takes one value").arg(key));
                return nullptr;
            }
            return &l.words[1];
        };
        auto u32 = [&](uint32_t& out) -> bool {
            int64_t v = 0;
            if (!one(false) || !reader.Number(l, 1, key.toLatin1().constData(), 0, UINT32_MAX, v))
                return false;
            out = uint32_t(v);
            return true;
        };
        if (key == QLatin1String("magic")) {
            const QString* v = one(false);
            if (!v) return std::nullopt;
            if (v->startsWith(QLatin1String("0x")) && v->size() == 10 && FromHex(v->mid(2))) {
                fileMagic = *FromHex(v->mid(2));
            } else if (v->size() == 4 && v->toLatin1().size() == 4 &&
                       QString::fromLatin1(v->toLatin1()) == *v) {
                fileMagic = v->toLatin1();
            } else {
                reader.Fail(number, QStringLiteral("magic takes four letters (ORRK, CORV) or 0x "
                                                   "and eight hex digits"));
                return std::nullopt;
            }
        } else if (key == QLatin1String("version")) {
            if (!u32(version)) return std::nullopt;
            if (version > 2) {
                reader.Fail(
                    number,
                    QStringLiteral("version %1 cannot be read; 0, 1 and 2 can").arg(version));
                return std::nullopt;
            }
        } else if (key == QLatin1String("length") || key == QLatin1String("capacity") ||
                   key == QLatin1String("chunks")) {
            uint32_t v = 0;
            if (!u32(v)) return std::nullopt;
            (key == QLatin1String("length")     ? length
             : key == QLatin1String("capacity") ? capacity
                                                : chunks) = v;
        } else if (key == QLatin1String("description")) {
            const QString* v = one(true);
            if (!v) return std::nullopt;
            description += *v;
            haveDescription = true;
        } else if (key == QLatin1String("header-chunk")) {
            int64_t type = 0;
            if (l.words.size() != 3) {
                reader.Fail(number, QStringLiteral("header-chunk takes a type and the payload "
                                                   "in hex"));
                return std::nullopt;
            }
            if (!reader.Number(l, 1, "the chunk type", 0, UINT32_MAX, type)) return std::nullopt;
            const std::optional<QByteArray> payload = FromHex(l.words[2]);
            if (!payload) {
                reader.Fail(number, QStringLiteral("the payload must be hex digits, two a byte"));
                return std::nullopt;
            }
            firstType = uint32_t(type);
            firstPayload = *payload;
        } else if (key == QLatin1String("description-bytes") || key == QLatin1String("tail")) {
            const QString hex = l.words.size() == 2 && !l.quoted[1] ? l.words[1] : QString();
            const std::optional<QByteArray> b = FromHex(hex);
            if (l.words.size() > 2 || !b) {
                reader.Fail(number, QStringLiteral("%1 takes hex digits, two a byte").arg(key));
                return std::nullopt;
            }
            if (key == QLatin1String("tail")) {
                tail = *b;
            } else {
                descriptionBytes = *b;
                descriptionBytesLine = number;
            }
        } else {
            reader.Fail(number, QStringLiteral("unknown line \"%1\": a head line (magic, version, "
                                               "description, ...) or an event (a delay first)")
                                    .arg(key));
            return std::nullopt;
        }
    }

    const QByteArray descriptionPayload =
        descriptionBytes ? *descriptionBytes : Utf16Payload(description);
    const uint64_t eventBytes = uint64_t(events.size()) * sizeof(RecordEvent);
    const uint64_t total = kHeaderSize + kChunkHeadSize + uint64_t(firstPayload.size()) +
                           kChunkHeadSize + uint64_t(descriptionPayload.size()) + kChunkHeadSize +
                           eventBytes + uint64_t(tail.size());
    if (total > UINT32_MAX - kBufferStep) {
        reader.Fail(number, QStringLiteral("the record is too large for a record file"));
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(qsizetype(total));
    out += fileMagic;
    AppendU32(out, version);
    AppendU32(out, length.value_or(uint32_t(total)));
    AppendU32(out, capacity.value_or(CapacityFor(total)));
    AppendU32(out, chunks.value_or(4));
    AppendU32(out, uint32_t(kChunkHeadSize + firstPayload.size()));
    AppendU32(out, firstType);
    out += firstPayload;
    AppendU32(out, uint32_t(kChunkHeadSize + descriptionPayload.size()));
    AppendU32(out, 4);
    out += descriptionPayload;
    AppendU32(out, uint32_t(kChunkHeadSize + eventBytes));
    AppendU32(out, 3);
    out.append(reinterpret_cast<const char*>(events.data()), qsizetype(eventBytes));
    out += tail;

    // The bytes must load as the text says: a hand-written description-bytes
    // line may not hold the description the text gives.
    EventList loaded;
    QString loadedDescription;
    QString loadError;
    if (!ParseRecordFile(out, loaded, loadedDescription, loadError)) {
        reader.Fail(number, QStringLiteral("the record would not load: %1").arg(loadError));
        return std::nullopt;
    }
    if (descriptionBytes && haveDescription && loadedDescription != description) {
        reader.Fail(descriptionBytesLine,
                    QStringLiteral("description-bytes does not hold the description given; "
                                   "remove this line to store the description as written"));
        return std::nullopt;
    }
    return out;
}
