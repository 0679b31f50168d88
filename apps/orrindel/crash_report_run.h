#pragma once

class Backend;

// The report process of a crashed repeat run (the executable started with
// kCrashReportArgument, see platform/crash_guard.h): reads the report from
// standard input, lets go (through the backend) of the input the run left
// down, shows CErrorDlg with the support address given after the argument,
// and lets go of held input once more when the dialog is closed. Returns the exit code; 2 when
// standard input is no pipe (a person typed the argument).
int RunCrashReport(int argc, char** argv, Backend& backend);
