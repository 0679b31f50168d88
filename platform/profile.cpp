#include "platform/profile.h"

#include <QStringDecoder>

#include <vector>

#include "platform/ansi_text.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

// A profile file is handled as a list of lines over its raw bytes. Reading
// decodes each line; writing replaces or inserts the bytes of one line and
// leaves every other byte where it was, so a file keeps its encoding, its
// line endings, its comments and whatever else a person put into it.

namespace {

enum class Encoding {
    Bytes,    // no BOM: each line UTF-8 when it is valid UTF-8, else Windows-1252
    Utf8Bom,  // EF BB BF, then UTF-8
    Utf16,    // FF FE, then UTF-16LE
};

struct Line {
    qsizetype begin = 0;  // first raw byte of the line's text
    qsizetype end = 0;    // past the text (a CR before the LF is not text)
    qsizetype next = 0;   // start of the next line; equals end when no LF follows
    QString text;
};

enum class LineKind { Other, Comment, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;             // section or key name, trimmed
    qsizetype valueFrom = 0;  // key lines: index in the text where the value starts
    QString value;            // key lines: the value, trimmed
};

struct Document {
    QByteArray raw;
    Encoding encoding = Encoding::Bytes;
    qsizetype bodyEnd = 0;  // past the last whole code unit
    std::vector<Line> lines;
    bool crlf = true;  // line ending used for lines this code adds
};

// The characters Windows' profile functions skip around names and values.
bool IsBlank(QChar c) {
    switch (c.unicode()) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\v':
        case '\f':
        case 0x1A:
            return true;
        default:
            return false;
    }
}

QString Trimmed(const QString& s, qsizetype from, qsizetype to) {
    while (from < to && IsBlank(s[from])) ++from;
    while (to > from && IsBlank(s[to - 1])) --to;
    return s.mid(from, to - from);
}

// A cut that never leaves half of a surrogate pair at the end.
QString Cut(QString s) {
    if (s.size() <= kProfileValueMax) return s;
    s.truncate(kProfileValueMax);
    if (s.back().isHighSurrogate()) s.chop(1);
    return s;
}

QString DecodeBytesLine(const char* data, qsizetype size, bool utf8Only) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (!decoder.hasError() || utf8Only) return text;
    return DecodeAnsi(data, size);
}

QString DecodeUtf16Line(const char* data, qsizetype units) {
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(data[2 * i]);
        const auto hi = static_cast<unsigned char>(data[2 * i + 1]);
        out[i] = QChar(char16_t(lo | (hi << 8)));
    }
    return text;
}

Document Parse(const QByteArray& raw) {
    Document doc;
    doc.raw = raw;
    const char* d = raw.constData();
    const qsizetype n = raw.size();
    qsizetype pos = 0;
    if (n >= 2 && uchar(d[0]) == 0xFF && uchar(d[1]) == 0xFE) {
        doc.encoding = Encoding::Utf16;
        pos = 2;
        doc.bodyEnd = pos + (n - pos) / 2 * 2;  // a dangling odd byte is left alone
    } else {
        if (n >= 3 && uchar(d[0]) == 0xEF && uchar(d[1]) == 0xBB && uchar(d[2]) == 0xBF) {
            doc.encoding = Encoding::Utf8Bom;
            pos = 3;
        }
        doc.bodyEnd = n;
    }

    const bool wide = doc.encoding == Encoding::Utf16;
    const qsizetype unit = wide ? 2 : 1;
    auto unitAt = [&](qsizetype at) -> unsigned {
        return wide ? unsigned(uchar(d[at]) | (uchar(d[at + 1]) << 8)) : unsigned(uchar(d[at]));
    };

    bool endingSeen = false;
    while (pos < doc.bodyEnd) {
        Line line;
        line.begin = pos;
        qsizetype at = pos;
        while (at < doc.bodyEnd && unitAt(at) != '\n') at += unit;
        line.end = at;
        line.next = at < doc.bodyEnd ? at + unit : at;
        const bool crBeforeLf =
            at < doc.bodyEnd && line.end > line.begin && unitAt(line.end - unit) == '\r';
        if (crBeforeLf) line.end -= unit;
        if (at < doc.bodyEnd && !endingSeen) {
            doc.crlf = crBeforeLf;
            endingSeen = true;
        }
        line.text = wide ? DecodeUtf16Line(d + line.begin, (line.end - line.begin) / 2)
                         : DecodeBytesLine(d + line.begin, line.end - line.begin,
                                           doc.encoding == Encoding::Utf8Bom);
        doc.lines.push_back(std::move(line));
        pos = doc.lines.back().next;
    }
    return doc;
}

ParsedLine ParseLine(const QString& text) {
    ParsedLine p;
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && IsBlank(text[first])) ++first;
    if (first == size) return p;
    if (text[first] == ';') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (text[first] == '[') {
        const qsizetype close = text.lastIndexOf(']');
        if (close > first) {
            p.kind = LineKind::Section;
            p.name = Trimmed(text, first + 1, close);
        }
        return p;
    }
    const qsizetype eq = text.indexOf('=', first);
    if (eq < 0) return p;
    p.name = Trimmed(text, first, eq);
    if (p.name.isEmpty()) return p;
    p.kind = LineKind::Key;
    p.valueFrom = eq + 1;
    while (p.valueFrom < size && IsBlank(text[p.valueFrom])) ++p.valueFrom;
    p.value = Trimmed(text, p.valueFrom, size);
    return p;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and a key sit in a document. Only the first section of the
// name is looked into, and in it the first key of the name, as Windows does.
struct Location {
    int section = -1;  // line of the section header
    int key = -1;      // line of the key
    int lastKey = -1;  // last key line of the section
    ParsedLine keyLine;
};

Location Find(const Document& doc, const QString& section, const QString& key) {
    Location loc;
    for (int i = 0; i < int(doc.lines.size()); ++i) {
        ParsedLine p = ParseLine(doc.lines[size_t(i)].text);
        if (p.kind == LineKind::Section) {
            if (loc.section >= 0) break;
            if (SameName(p.name, section)) loc.section = i;
        } else if (p.kind == LineKind::Key && loc.section >= 0) {
            loc.lastKey = i;
            if (loc.key < 0 && SameName(p.name, key)) {
                loc.key = i;
                loc.keyLine = std::move(p);
            }
        }
    }
    return loc;
}

QByteArray Encode(const Document& doc, const QString& text) {
    if (doc.encoding != Encoding::Utf16) return text.toUtf8();
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        out[2 * i] = char(u & 0xFF);
        out[2 * i + 1] = char(u >> 8);
    }
    return out;
}

QByteArray Ending(const Document& doc) {
    return Encode(doc, doc.crlf ? "\r\n" : "\n");
}

// Inserts a whole line after line index after (-1: into a body without
// lines), adding the line break the line before it may lack.
void InsertAfter(Document& doc, int after, const QString& text) {
    const QByteArray bytes = Encode(doc, text);
    if (after >= 0) {
        const Line& line = doc.lines[size_t(after)];
        if (line.next != line.end) {
            doc.raw.insert(line.next, bytes + Ending(doc));
            return;
        }
    }
    // At the end of the body, whose last line may have no line break.
    QByteArray insert;
    if (!doc.lines.empty() && doc.lines.back().next == doc.lines.back().end) {
        insert += Ending(doc);
    }
    insert += bytes + Ending(doc);
    doc.raw.insert(doc.bodyEnd, insert);
}

bool ValidName(const QString& name, QChar forbidden) {
    if (name.trimmed().isEmpty()) return false;
    for (QChar c : name) {
        if (c == '\r' || c == '\n' || c == forbidden) return false;
    }
    return true;
}

// A value is stored on one line: it ends at its first line break.
QString StoredValue(const QString& value) {
    qsizetype cut = value.size();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            cut = i;
            break;
        }
    }
    return Cut(value.left(cut));
}

}  // namespace

QString ProfileGetStringFromBytes(const QByteArray& bytes, const QString& section,
                                  const QString& key, const QString& def) {
    const QString fallback = Cut(def);
    if (section.isEmpty() || key.isEmpty()) return fallback;
    const Document doc = Parse(bytes);
    const Location loc = Find(doc, section.trimmed(), key.trimmed());
    if (loc.key < 0) return fallback;
    QString value = loc.keyLine.value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return Cut(value);
}

std::optional<QByteArray> ProfileSetStringInBytes(const QByteArray& bytes, const QString& section,
                                                  const QString& key, const QString& value) {
    if (!ValidName(section, ']') || !ValidName(key, '=')) return std::nullopt;
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    const QString stored = StoredValue(value);

    Document doc = Parse(bytes);
    const Location loc = Find(doc, sectionName, keyName);
    if (loc.key >= 0) {
        // Keeps the line's own spelling of the name and its blanks before
        // the value; replaces the value and whatever followed it.
        const Line& line = doc.lines[size_t(loc.key)];
        const QString text = line.text.left(loc.keyLine.valueFrom) + stored;
        doc.raw.replace(line.begin, line.end - line.begin, Encode(doc, text));
    } else if (loc.section >= 0) {
        InsertAfter(doc, loc.lastKey >= 0 ? loc.lastKey : loc.section, keyName + "=" + stored);
    } else {
        // A new file gets UTF-8 without BOM and CRLF line breaks.
        InsertAfter(doc, doc.lines.empty() ? -1 : int(doc.lines.size()) - 1,
                    "[" + sectionName + "]");
        doc = Parse(doc.raw);
        InsertAfter(doc, int(doc.lines.size()) - 1, keyName + "=" + stored);
    }
    return doc.raw;
}

QString ProfileGetString(const QString& section, const QString& key, const QString& def,
                         const QString& file) {
    QByteArray bytes;
    if (ReadRegularFile(file, kSettingsFileLimit, &bytes) != FileRead::Ok) return Cut(def);
    return ProfileGetStringFromBytes(bytes, section, key, def);
}

bool ProfileWriteString(const QString& section, const QString& key, const QString& value,
                        const QString& file) {
    return ProfileWriteStrings({{section, key, value}}, file);
}

bool ProfileWriteStrings(const std::vector<ProfileChange>& changes, const QString& file) {
    // A file that cannot be read as settings (a pipe, a device, damage of
    // many megabytes) is left as it is.
    QByteArray bytes;
    if (ReadRegularFile(file, kSettingsFileLimit, &bytes) == FileRead::Refused) return false;
    for (const ProfileChange& c : changes) {
        std::optional<QByteArray> updated =
            ProfileSetStringInBytes(bytes, c.section, c.key, c.value);
        if (!updated) return false;
        bytes = std::move(*updated);
    }
    return WriteFileAtomically(file, bytes);
}
