#include "frames/recorder/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/file_names.h"

#include <limits>

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Reads a decimal integer at text[*pos] as "%d" does: an optional sign and
// at least one digit; what follows is left for the caller. Values outside
// int are refused rather than wrapped.
std::optional<int> ReadInt(const QString& text, qsizetype* pos) {
    qsizetype i = *pos;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    long long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
        ++i;
    }
    if (i == digitsStart) return std::nullopt;
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    *pos = i;
    return int(value);
}

std::optional<int> ParseInt(const QString& token) {
    qsizetype pos = 0;
    return ReadInt(token, &pos);
}

// A count, a duration or a delay part: the fields take digits only, so a
// negative value is malformed.
std::optional<int> ParseCount(const QString& token) {
    std::optional<int> v = ParseInt(token);
    if (v && *v < 0) return std::nullopt;
    return v;
}

// "H:M:S", three integers separated by colons.
std::optional<std::array<int, 3>> ParseDelay(const QString& token) {
    std::array<int, 3> parts{};
    qsizetype pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= token.size() || token[pos] != u':') return std::nullopt;
            ++pos;
        }
        std::optional<int> v = ReadInt(token, &pos);
        if (!v || *v < 0) return std::nullopt;
        parts[size_t(i)] = *v;
    }
    return parts;
}

QStringList Tokens(const QString& list) {
    QStringList tokens;
    QString current;
    for (QChar c : list) {
        if (IsBlank(c)) {
            if (!current.isEmpty()) tokens.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) tokens.append(current);
    return tokens;
}

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

void ApplyOptions(const QStringList& tokens, ParsedCommandLine& out) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString keyword = tokens[i].toLower();
        if (keyword == "noquit") {
            out.stayOpen = true;
            continue;
        }
        const bool takesValue = keyword == "r" || keyword == "rtms" || keyword == "rts" ||
                                keyword == "rtm" || keyword == "rth" || keyword == "d" ||
                                keyword == "s";
        if (!takesValue) continue;
        // A keyword whose value is missing ends the list.
        if (i + 1 >= tokens.size()) return;
        const QString value = tokens[++i];
        if (keyword == "r") {
            if (std::optional<int> n = ParseCount(value)) {
                out.count = *n;
                out.mode = RepeatMode::Times;
            }
        } else if (keyword == "d") {
            if (std::optional<std::array<int, 3>> d = ParseDelay(value)) out.delay = *d;
        } else if (keyword == "s") {
            if (std::optional<int> n = ParseInt(value)) out.speed = *n;
        } else if (std::optional<int> n = ParseCount(value)) {
            out.duration = *n;
            out.durationUnit = keyword == "rtms"  ? DurationUnit::Ms
                               : keyword == "rts" ? DurationUnit::Second
                               : keyword == "rtm" ? DurationUnit::Minute
                                                  : DurationUnit::Hour;
            out.mode = RepeatMode::ForTime;
        }
    }
}

}  // namespace

ParsedCommandLine ParseCommandLine(const QString& text) {
    ParsedCommandLine out;
    QString rest = text;
    if (text.startsWith(u'<')) {
        const qsizetype close = text.indexOf(u'>', 1);
        if (close < 0) {
            out.valid = false;
            return out;
        }
        ApplyOptions(Tokens(text.mid(1, close - 1)), out);
        rest = text.mid(close + 1);
    }
    out.path = TrimBlanks(rest);
    return out;
}

QString LongRecordPath(const QString& path, const QString& folder) {
    if (path.isEmpty()) return path;
    // Paths as strings only: a name that is not UTF-8 stays the same bytes.
    const QString absolute =
        QDir::isRelativePath(path) ? QDir(folder).absoluteFilePath(path) : path;
    return QDir::cleanPath(absolute);
}

QString CommandLineText(const QStringList& arguments) {
    return arguments.mid(1).join(u' ');
}

namespace {
QStringList& RawArguments() {
    static QStringList arguments;
    return arguments;
}
}  // namespace

void SetProgramArguments(int argc, char** argv) {
    QStringList& arguments = RawArguments();
    arguments.clear();
    for (int i = 0; i < argc; ++i) arguments << DecodeFileName(QByteArray(argv[i]));
}

QString ProgramCommandLine() {
    return CommandLineText(RawArguments().isEmpty() ? QCoreApplication::arguments()
                                                    : RawArguments());
}
