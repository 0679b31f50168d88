#include "frames/recorder/record_text_command.h"

#include <QFile>

#include <cstdio>

#include "engine/record/record_file.h"
#include "engine/record/record_text.h"
#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/atomic_file.h"

namespace {

int Fail(const QString& text, int status) {
    WriteToStandardError(QStringLiteral("%1: %2").arg(Identity().programName.toLower(), text));
    return status;
}

int Usage() {
    const QString me = Identity().programName.toLower();
    return Fail(QStringLiteral("usage: %1 --export RECORD\n"
                               "       %1 --import TEXT RECORD [--force]\n"
                               "See %1 --help.")
                    .arg(me),
                ExitStatus::InvalidArguments);
}

int Export(const QString& path) {
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes)
        return Fail(QStringLiteral("Can not open file: '%1'").arg(path),
                    ExitStatus::RecordNotLoaded);
    QString error;
    const std::optional<QByteArray> text = RecordFileToText(*bytes, error);
    if (!text) return Fail(QStringLiteral("%1: %2").arg(path, error), ExitStatus::RecordNotLoaded);
    if (std::fwrite(text->constData(), 1, size_t(text->size()), stdout) != size_t(text->size()) ||
        std::fflush(stdout) != 0)
        return Fail(QStringLiteral("the text could not be written to standard output"),
                    ExitStatus::TextNotConverted);
    return ExitStatus::Finished;
}

int Import(const QString& textPath, const QString& recordPath, bool force) {
    QFile file(textPath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Can not open file: '%1'").arg(textPath),
                    ExitStatus::TextNotConverted);
    const QByteArray text = file.readAll();
    RecordTextError wrong;
    const std::optional<QByteArray> bytes = RecordTextToFile(text, wrong);
    if (!bytes)
        return Fail(QStringLiteral("%1:%2: %3").arg(textPath).arg(wrong.line).arg(wrong.what),
                    ExitStatus::TextNotConverted);
    if (!force && FileOrLinkExists(recordPath))
        return Fail(QStringLiteral("'%1' exists; --force replaces it").arg(recordPath),
                    ExitStatus::TextNotConverted);
    QString reason;
    if (!WriteFileAtomically(recordPath, *bytes, &reason))
        return Fail(QStringLiteral("Create file: '%1' failed!\n%2.").arg(recordPath, reason),
                    ExitStatus::TextNotConverted);
    return ExitStatus::Finished;
}

}  // namespace

namespace {

// The command of the arguments: the first --export or --import among them.
qsizetype CommandAt(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--export") || arguments[i] == QLatin1String("--import"))
            return i;
    }
    return -1;
}

}  // namespace

std::optional<int> RunRecordTextCommand(const QStringList& arguments) {
    const qsizetype at = CommandAt(arguments);
    if (at < 0) return std::nullopt;
    const QString& command = arguments[at];
    bool force = false;
    QStringList operands;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i == at) continue;
        if (arguments[i] == QLatin1String("--force"))
            force = true;
        else
            operands << arguments[i];
    }
    if (command == QLatin1String("--export")) {
        if (operands.size() != 1 || force) return Usage();
        return Export(operands[0]);
    }
    if (operands.size() != 2) return Usage();
    return Import(operands[0], operands[1], force);
}

std::optional<int> RunRecordTextArguments(int argc, char** argv, const RecorderIdentity& identity) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (CommandAt(arguments) < 0) return std::nullopt;
    SetRecorderIdentity(identity);
    return RunRecordTextCommand(arguments);
}
