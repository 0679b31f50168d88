#pragma once

// What every program sets up first thing in main, before Qt or any thread:
// - SIGXFSZ is ignored, so a write beyond the file-size limit (ulimit -f)
//   fails with EFBIG and the save reports it, instead of the process being
//   killed with a temporary file left behind;
// - the soft limit of open files is raised to the hard one, so many
//   connections at once cannot starve the single-instance socket.
void PrepareProcess();
