#pragma once

#include <cstddef>
#include <cstdint>

// The text of a crash report, composed from plain values and two memory
// accessors, with "\r\n" line ends:
//
//   Operating System: <major>,<minor>
//   Product: <program> <product version>
//   Exception Code: 0x<code>
//   Exception Address: 0x<address>
//   Call Stack:
//   0x<frame link>,0x<return address>     (one line per frame, at most 100)
//
// Numbers in hexadecimal are upper case without leading zeros; addresses
// keep all 64 bits. Everything here is safe to run in a signal handler: no
// allocation, no locks, no stdio, and memory is only ever touched through
// the accessors.

// Reads of the faulting process's memory. readable says whether length bytes
// at address can be read; read gives the pointer-sized word at address.
struct CrashMemoryAccess {
    bool (*readable)(void* context, uint64_t address, size_t length) = nullptr;
    uint64_t (*read)(void* context, uint64_t address) = nullptr;
    void* context = nullptr;
};

struct CrashFacts {
    int osMajor = 0;
    int osMinor = 0;
    const char* programName = "";
    const char* productVersion = "";  // "a.b.c.d", or empty when unknown
    uint32_t exceptionCode = 0;
    uint64_t exceptionAddress = 0;  // the instruction that faulted
    uint64_t framePointer = 0;      // the faulting thread's frame pointer
    uint64_t stackPointer = 0;      // and its stack pointer (0: unknown)
};

// One frame of the walk: the saved frame pointer stored at the frame's
// address (the caller's frame) and the return address in the word above it.
struct StackPair {
    uint64_t link = 0;
    uint64_t returnAddress = 0;
};

constexpr int kMaxStackPairs = 100;
// The size of a frame word: the link, then the return address.
constexpr size_t kFrameWord = sizeof(void*);

// Follows the frame-pointer chain from framePointer: while the two words at
// the frame are readable, stores (link, return address) and goes on at the
// link, up to kMaxStackPairs pairs. Links are not checked otherwise: a chain
// that loops ends at the limit. Returns the number of pairs stored.
int WalkStack(uint64_t framePointer, const CrashMemoryAccess& memory,
              StackPair (&pairs)[kMaxStackPairs]);

// Where the frame-pointer chain starts on a stack whose frame pointer register
// holds no frame (a fault inside a library built without frame pointers, where
// the register serves other ends): the first word at or above stackPointer,
// within the scanned bytes, that links to a higher frame nearby whose own
// link is 0 or higher again. 0 when none is found.
uint64_t FindFrameOnStack(uint64_t stackPointer, const CrashMemoryAccess& memory);

// Room for the longest report: the header lines and 100 stack lines.
constexpr size_t kCrashReportCapacity = 8192;

// Writes the report into out (NUL-terminated, cut to capacity) and returns
// its length.
size_t ComposeCrashReport(const CrashFacts& facts, const CrashMemoryAccess& memory, char* out,
                          size_t capacity);

// The Windows exception code that stands for a signal (and its si_code), as
// the report shows it: SIGSEGV 0xC0000005 (access violation); SIGBUS
// 0x80000002 for a misaligned access, else 0xC0000006 (in-page error);
// SIGFPE 0xC0000094 integer divide by zero, 0xC0000095 integer overflow,
// 0xC000008E/0xC0000091/0xC0000093/0xC000008F/0xC0000090 float divide by
// zero/overflow/underflow/inexact/invalid (invalid also for anything else);
// SIGILL 0xC0000096 for a privileged instruction or register, else
// 0xC000001D (illegal instruction). Other signals give 0xC0000005.
uint32_t ExceptionCodeOfSignal(int signal, int code);
