#pragma once

// Ends the process at once with the given exit status (0..255 on Linux),
// without unwinding, running destructors or returning to the event loop:
// threads that are never joined, such as a player thread, simply end with
// it. Keys and buttons still held by injection (ReleaseHeldInputForGood)
// are released and output streams flushed first.
[[noreturn]] void ExitProcessNow(int status);
