#pragma once

// Files whose closing lets go of what injection holds: a uinput device goes
// when its file closes, and the kernel then releases every key and button it
// held. A fault handler lets go of them before it shows its report, so no
// key stays held down while the faulted process waits for the report's
// user.

// Adds or removes a file; from any thread. Up to 16 at once; more are not
// kept (their process's end still closes them).
void AddInjectionFile(int fd);
void RemoveInjectionFile(int fd);

// Async-signal-safe: puts /dev/null in place of every file added (so a
// thread still writing to one writes to nothing, and its number is not
// reused meanwhile); the files themselves are closed.
void DropInjectionFilesNow();
