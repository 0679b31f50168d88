#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>

#include "platform/crash_guard.h"
#include "platform/crash_report.h"

// The report is composed from plain values and two memory accessors; here
// the memory is a table of words, so any chain of frames can be laid out.

namespace {

struct FakeMemory {
    std::map<uint64_t, uint64_t> words;

    static bool Readable(void* self, uint64_t address, size_t length) {
        const auto& w = static_cast<FakeMemory*>(self)->words;
        for (size_t i = 0; i < length; i += kFrameWord)
            if (!w.count(address + i)) return false;
        return true;
    }
    static uint64_t Read(void* self, uint64_t address) {
        return static_cast<FakeMemory*>(self)->words.at(address);
    }
    // A frame at address whose link is link and whose return address is ret.
    void Frame(uint64_t address, uint64_t link, uint64_t ret) {
        words[address] = link;
        words[address + kFrameWord] = ret;
    }
    CrashMemoryAccess Access() { return {&Readable, &Read, this}; }
};

QString Compose(const CrashFacts& facts, FakeMemory& memory) {
    char out[kCrashReportCapacity];
    const size_t n = ComposeCrashReport(facts, memory.Access(), out, sizeof out);
    EXPECT_EQ(n, std::string(out).size());
    return QString::fromLatin1(out, qsizetype(n));
}

CrashFacts Facts(uint64_t framePointer) {
    CrashFacts f;
    f.osMajor = 6;
    f.osMinor = 1;
    f.programName = "Orrindel";
    f.productVersion = "3.3.4.6";
    f.exceptionCode = 0xC0000005u;
    f.exceptionAddress = 0x401A2Bu;
    f.framePointer = framePointer;
    return f;
}

// The lines after "Call Stack:".
QStringList StackLines(const QString& report) {
    const int at = report.indexOf("Call Stack:\r\n");
    EXPECT_GE(at, 0);
    QStringList lines = report.mid(at + 13).split("\r\n");
    EXPECT_EQ(lines.takeLast(), QString());  // every line ends with "\r\n"
    return lines;
}

}  // namespace

TEST(CrashReport, HeaderLinesInOrder) {
    FakeMemory memory;
    EXPECT_EQ(Compose(Facts(0), memory),
              "Operating System: 6,1\r\n"
              "Product: Orrindel 3.3.4.6\r\n"
              "Exception Code: 0xC0000005\r\n"
              "Exception Address: 0x401A2B\r\n"
              "Call Stack:\r\n");

    // Without a version the product line ends after the name's blank; an
    // address keeps all of its 64 bits.
    CrashFacts f = Facts(0);
    f.productVersion = "";
    f.exceptionCode = 0x80000002u;
    f.exceptionAddress = 0x7F12ABCDEF01ull;
    const QString report = Compose(f, memory);
    EXPECT_TRUE(report.contains("\r\nProduct: Orrindel \r\n"));
    EXPECT_TRUE(report.contains("\r\nException Code: 0x80000002\r\n"));
    EXPECT_TRUE(report.contains("\r\nException Address: 0x7F12ABCDEF01\r\n"));
}

TEST(CrashReport, StackWalkEndings) {
    struct Case {
        const char* name;
        uint64_t start;
        void (*layout)(FakeMemory&);
        int lines;
    };
    const Case cases[] = {
        {"frame pointer 0", 0, [](FakeMemory&) {}, 0},
        {"a frame linking to itself", 0x1000,
         [](FakeMemory& m) { m.Frame(0x1000, 0x1000, 0x401000); }, kMaxStackPairs},
        {"two frames linking to each other", 0x1000,
         [](FakeMemory& m) {
             m.Frame(0x1000, 0x2000, 0x401000);
             m.Frame(0x2000, 0x1000, 0x402000);
         },
         kMaxStackPairs},
        {"three frames, then an unreadable link", 0x7FFC0000,
         [](FakeMemory& m) {
             m.Frame(0x7FFC0000, 0x7FFC0040, 0x401010);
             m.Frame(0x7FFC0040, 0x7FFC0100, 0x401020);
             m.Frame(0x7FFC0100, 0xDEAD0000, 0x401030);
         },
         3},
        // A frame whose return address cannot be read ends the walk too.
        {"link readable, return address not", 0x1000,
         [](FakeMemory& m) { m.words[0x1000] = 0x2000; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMemory memory;
        c.layout(memory);
        const QStringList lines = StackLines(Compose(Facts(c.start), memory));
        EXPECT_EQ(lines.size(), c.lines);
    }

    FakeMemory memory;
    cases[3].layout(memory);
    EXPECT_EQ(StackLines(Compose(Facts(0x7FFC0000), memory)),
              (QStringList{"0x7FFC0040,0x401010", "0x7FFC0100,0x401020", "0xDEAD0000,0x401030"}));
}

// A fault inside a library without frame pointers leaves the register holding
// something else: the walk then starts at the first frame found on the stack,
// past the library's own words (a return address, a counter, a pointer up the
// stack to a word that links nowhere).
TEST(CrashReport, AFrameRegisterWithoutAFrameFallsBackToTheStack) {
    FakeMemory memory;
    const uint64_t sp = 0x7FFC0000;
    memory.words[sp] = 0x7F0012345678;    // a return address into the library
    memory.words[sp + 0x08] = 5;          // a counter
    memory.words[sp + 0x10] = sp + 0x18;  // a pointer up the stack...
    memory.words[sp + 0x18] = 7;          // ...to a word that is no link
    memory.Frame(sp + 0x20, sp + 0x80, 0x401010);
    for (uint64_t a = sp + 0x30; a < sp + 0x80; a += 8) memory.words[a] = 0;
    memory.Frame(sp + 0x80, 0, 0x401020);
    CrashFacts f = Facts(0xBAD0);  // unreadable
    f.stackPointer = sp;
    const QStringList lines = StackLines(Compose(f, memory));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "0x7FFC0080,0x401010");

    // A frame register that holds a frame keeps its walk; a stack with no
    // frame on it gives no lines, as before.
    f.framePointer = sp + 0x80;
    EXPECT_EQ(StackLines(Compose(f, memory)).size(), 1);
    FakeMemory bare;
    bare.words[sp] = 1;
    bare.words[sp + 8] = 2;
    f.framePointer = 0xBAD0;
    EXPECT_TRUE(StackLines(Compose(f, bare)).isEmpty());
}

TEST(CrashReport, TheReportIsCutToTheBuffer) {
    FakeMemory memory;
    memory.Frame(0x1000, 0x1000, 0x401000);
    char out[64];
    const size_t n = ComposeCrashReport(Facts(0x1000), memory.Access(), out, sizeof out);
    EXPECT_EQ(n, sizeof out - 1);
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ(std::string(out), std::string("Operating System: 6,1\r\nProduct: Orrindel 3.3.4.6\r\n"
                                            "Exception Cod"));
}

TEST(CrashReport, ExceptionCodesOfSignals) {
    struct Case {
        int signal;
        int code;
        uint32_t expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u}, {SIGSEGV, SI_TKILL, 0xC0000005u},
        {SIGBUS, BUS_ADRALN, 0x80000002u},   {SIGBUS, BUS_ADRERR, 0xC0000006u},
        {SIGFPE, FPE_INTDIV, 0xC0000094u},   {SIGFPE, FPE_INTOVF, 0xC0000095u},
        {SIGFPE, FPE_FLTDIV, 0xC000008Eu},   {SIGFPE, SI_USER, 0xC0000090u},
        {SIGILL, ILL_ILLOPC, 0xC000001Du},   {SIGILL, ILL_PRVOPC, 0xC0000096u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionCodeOfSignal(c.signal, c.code), c.expected) << c.signal << " " << c.code;
}

// The real accessors read mapped memory and refuse the rest without faulting,
// both ways.
TEST(CrashReport, SafeReadsNeverFault) {
    const long page = sysconf(_SC_PAGESIZE);
    void* guard = mmap(nullptr, size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guard, MAP_FAILED);
    const uint64_t words[2] = {0x1122334455667788ull, 42};
    for (auto read : {&SafeReadMemory, &SafeReadMemoryThroughPipe}) {
        uint64_t out[2] = {};
        EXPECT_TRUE(read(uint64_t(uintptr_t(words)), out, sizeof out));
        EXPECT_EQ(out[0], words[0]);
        EXPECT_EQ(out[1], words[1]);
        EXPECT_FALSE(read(0, out, 16));
        EXPECT_FALSE(read(8, out, 16));
        EXPECT_FALSE(read(uint64_t(uintptr_t(guard)), out, 16));
        // Readable up to the last 8 bytes before the unreadable page.
        char* before = static_cast<char*>(mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE,
                                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(before, MAP_FAILED);
        ASSERT_EQ(mprotect(before + page, size_t(page), PROT_NONE), 0);
        EXPECT_TRUE(read(uint64_t(uintptr_t(before + page - 16)), out, 16));
        EXPECT_FALSE(read(uint64_t(uintptr_t(before + page - 8)), out, 16));
        munmap(before, size_t(2 * page));
    }
    munmap(guard, size_t(page));
}
