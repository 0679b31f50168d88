// Memory and time of loading large record files (no X needed):
//   record_load_bench [MILLIONS_OF_EVENTS]   (default 30)
//  - a record of that many events is loaded by the loader, then the way it
//    used to be loaded (the whole file in one block, then copied into the
//    list); for each: the wall time and the peak resident memory it added
//    (VmHWM, reset before each), against the file's size; `cat` reading the
//    same file is the floor for the time;
//  - a 2 GB file of zeros and a 2 GB file whose events chunk runs past its
//    end are refused: the time each refusal took.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/orrindel/orrindel_identity.h"
#include "bench/process_memory.h"
#include "engine/record/record_file.h"
#include "frames/recorder/recorder_identity.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PutU32(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = char((v >> (8 * i)) & 0xFF);
}

// Writes a record of n events block by block, without holding it in memory.
bool WriteRecord(const QString& path, uint32_t n) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray head(20 + 8 + 112 + 8 + 2 + 8, '\0');
    std::memcpy(head.data(), "ORRK", 4);
    PutU32(head.data() + 4, 2);
    PutU32(head.data() + 16, 4);
    PutU32(head.data() + 20, 8 + 112);
    PutU32(head.data() + 24, 4);
    PutU32(head.data() + 140, 8 + 2);
    PutU32(head.data() + 144, 4);
    PutU32(head.data() + 150, uint32_t(8 + uint64_t(n) * 12));
    PutU32(head.data() + 154, 3);
    f.write(head);
    QByteArray block(12 * 65536, '\0');
    for (uint32_t done = 0; done < n;) {
        const uint32_t now = std::min<uint32_t>(65536, n - done);
        for (uint32_t i = 0; i < now; ++i) {
            RecordEvent e{Move, int16_t((done + i) % 1920), int16_t((done + i) % 1080), 0, 1};
            std::memcpy(block.data() + 12 * i, &e, 12);
        }
        f.write(block.constData(), qint64(now) * 12);
        done += now;
    }
    QByteArray end(8, '\0');
    PutU32(end.data(), 8);
    PutU32(end.data() + 4, 1);
    f.write(end);
    return f.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char** argv) {
    SetRecorderIdentity(OrrindelIdentity());
    const uint32_t millions = argc > 1 ? uint32_t(std::atoi(argv[1])) : 30;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.orrk");
    if (!WriteRecord(path, millions * 1000000u)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMb = double(QFile(path).size()) / (1 << 20);
    std::printf("record of %u million events, %.1f MB\n", millions, fileMb);

    auto cat = Clock::now();
    QProcess::execute("sh", {"-c", "cat \"$0\" > /dev/null", path});
    std::printf("  cat reads it in %.0f ms\n", MsSince(cat));

    {
        EventList events;
        QString description, error;
        ResetPeak();
        const long long base = StatusKb("VmHWM:");
        const auto start = Clock::now();
        const bool ok = LoadRecordFile(path, events, description, error);
        const double ms = MsSince(start);
        const double peakMb = double(StatusKb("VmHWM:") - base) / 1024;
        std::printf("  loader:          %s in %.0f ms, peak +%.1f MB = %.2f x the file\n",
                    ok ? "loaded" : qPrintable(error), ms, peakMb, peakMb / fileMb);
    }
    {
        EventList events;
        QString description, error;
        ResetPeak();
        const long long base = StatusKb("VmHWM:");
        const auto start = Clock::now();
        const std::optional<QByteArray> bytes = ReadWholeFile(path);
        bool ok = false;
        if (bytes) {
            // The events copied out of the block one by one, as before.
            ok = ParseRecordFile(*bytes, events, description, error);
        }
        const double ms = MsSince(start);
        const double peakMb = double(StatusKb("VmHWM:") - base) / 1024;
        std::printf("  block then copy: %s in %.0f ms, peak +%.1f MB = %.2f x the file\n",
                    ok ? "loaded" : "failed", ms, peakMb, peakMb / fileMb);
    }
    QFile::remove(path);

    const struct {
        const char* name;
        QByteArray head;
    } damaged[] = {
        {"2 GB of zeros", {}},
        {"events past the end",
         [] {
             QByteArray h(20 + 120 + 10 + 8, '\0');
             PutU32(h.data() + 4, 2);
             PutU32(h.data() + 20, 120);
             PutU32(h.data() + 24, 4);
             PutU32(h.data() + 140, 10);
             PutU32(h.data() + 144, 4);
             PutU32(h.data() + 150, 0xFFFFFFF8u);
             PutU32(h.data() + 154, 3);
             return h;
         }()},
    };
    for (const auto& d : damaged) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(d.head);
        f.resize(qint64(2) << 30);
        f.close();
        EventList events;
        QString description, error;
        const auto start = Clock::now();
        LoadRecordFile(path, events, description, error);
        std::printf("  %s: \"%s\" after %.3f ms\n", d.name, qPrintable(error), MsSince(start));
        QFile::remove(path);
    }
    return 0;
}
