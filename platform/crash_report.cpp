#include "platform/crash_report.h"

#include <csignal>

namespace {

// Appends to a fixed buffer, always leaving room for the closing NUL.
class ReportWriter {
  public:
    ReportWriter(char* out, size_t capacity) : out_(out), capacity_(capacity) {}

    void Text(const char* s) {
        while (s && *s) Char(*s++);
    }
    void Decimal(int value) {
        char digits[12];
        int n = 0;
        unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0) Char('-');
        while (n) Char(digits[--n]);
    }
    void Hex(uint64_t value) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value);
        Text("0x");
        while (n) Char(digits[--n]);
    }
    size_t Finish() {
        if (capacity_ == 0) return 0;
        out_[length_] = '\0';
        return length_;
    }

  private:
    void Char(char c) {
        if (length_ + 1 < capacity_) out_[length_++] = c;
    }

    char* out_;
    size_t capacity_;
    size_t length_ = 0;
};

}  // namespace

int WalkStack(uint64_t framePointer, const CrashMemoryAccess& memory,
              StackPair (&pairs)[kMaxStackPairs]) {
    int n = 0;
    uint64_t frame = framePointer;
    while (n < kMaxStackPairs && memory.readable(memory.context, frame, 2 * kFrameWord)) {
        pairs[n].link = memory.read(memory.context, frame);
        pairs[n].returnAddress = memory.read(memory.context, frame + kFrameWord);
        frame = pairs[n].link;
        ++n;
    }
    return n;
}

uint64_t FindFrameOnStack(uint64_t stackPointer, const CrashMemoryAccess& memory) {
    // A frame of the programs' own code spans far less than this; the scan
    // covers the deepest library frames between the fault and the caller.
    constexpr uint64_t kMaxFrameBytes = 64 * 1024;
    constexpr uint64_t kScanBytes = 64 * 1024;
    if (stackPointer == 0 || stackPointer % kFrameWord != 0) return 0;
    auto linksUp = [](uint64_t from, uint64_t to) {
        return to > from && to - from <= kMaxFrameBytes && to % kFrameWord == 0;
    };
    for (uint64_t at = stackPointer; at - stackPointer < kScanBytes; at += kFrameWord) {
        if (!memory.readable(memory.context, at, 2 * kFrameWord)) return 0;  // the stack's end
        const uint64_t link = memory.read(memory.context, at);
        if (!linksUp(at, link) || memory.read(memory.context, at + kFrameWord) == 0) continue;
        if (!memory.readable(memory.context, link, 2 * kFrameWord)) continue;
        const uint64_t next = memory.read(memory.context, link);
        if (next == 0 || linksUp(link, next)) return at;
    }
    return 0;
}

size_t ComposeCrashReport(const CrashFacts& facts, const CrashMemoryAccess& memory, char* out,
                          size_t capacity) {
    StackPair pairs[kMaxStackPairs];
    int n = WalkStack(facts.framePointer, memory, pairs);
    if (n == 0) n = WalkStack(FindFrameOnStack(facts.stackPointer, memory), memory, pairs);

    ReportWriter w(out, capacity);
    w.Text("Operating System: ");
    w.Decimal(facts.osMajor);
    w.Text(",");
    w.Decimal(facts.osMinor);
    w.Text("\r\nProduct: ");
    w.Text(facts.programName);
    w.Text(" ");
    w.Text(facts.productVersion);
    w.Text("\r\nException Code: ");
    w.Hex(facts.exceptionCode);
    w.Text("\r\nException Address: ");
    w.Hex(facts.exceptionAddress);
    w.Text("\r\nCall Stack:\r\n");
    for (int i = 0; i < n; ++i) {
        w.Hex(pairs[i].link);
        w.Text(",");
        w.Hex(pairs[i].returnAddress);
        w.Text("\r\n");
    }
    return w.Finish();
}

uint32_t ExceptionCodeOfSignal(int signal, int code) {
    switch (signal) {
        case SIGBUS:
            return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return 0xC0000094u;
                case FPE_INTOVF:
                    return 0xC0000095u;
                case FPE_FLTDIV:
                    return 0xC000008Eu;
                case FPE_FLTOVF:
                    return 0xC0000091u;
                case FPE_FLTUND:
                    return 0xC0000093u;
                case FPE_FLTRES:
                    return 0xC000008Fu;
                default:
                    return 0xC0000090u;
            }
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
        default:
            return 0xC0000005u;
    }
}
