#pragma once

#include <QStringList>

#include <optional>

struct RecorderIdentity;

// The recorders' commands on the text form of a record (engine/record/record_text.h),
// run before the program opens the display:
//
//   --export RECORD                    the record as text, to standard output
//   --import TEXT RECORD [--force]     the record a text stands for, written
//                                      atomically; an existing RECORD only
//                                      with --force
//
// A failure's message goes to standard error (a wrong line as
// "TEXT:LINE: what is wrong") and nothing is written.

// The options are in each recorder's table of known options
// (platform/program_info.cpp) too.

// Runs the command when the arguments (after the program's name) hold
// --export or --import (the first of them is the command, --force may stand
// anywhere); gives the exit status then, nothing for any other command line.
// Records are read and written with the program's identity (its magic and
// name), which must be set.
std::optional<int> RunRecordTextCommand(const QStringList& arguments);

// The same from main's arguments, first thing in main: sets the identity
// when the command is one of these.
std::optional<int> RunRecordTextArguments(int argc, char** argv, const RecorderIdentity& identity);
