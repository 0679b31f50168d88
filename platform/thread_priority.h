#pragma once

// Scheduling of the calling thread.

// Asks for real-time (first-in, first-out) scheduling of the calling thread;
// when that is refused the thread keeps its normal priority. Either way its
// timer slack becomes 1 microsecond, so its sleeps end when they are due.
// True when real-time scheduling was granted.
bool MakeThreadTimeCritical();

// Only the 1-microsecond timer slack, at normal priority.
void SetFineTimerSlack();

// For a stretch of precise timing on a thread that also serves windows:
// real-time scheduling when granted (not passed on to programs it starts),
// and the 1-microsecond timer slack either way. True when real-time
// scheduling was granted. LeaveTimeCritical gives the normal priority back.
bool EnterTimeCritical();
void LeaveTimeCritical();
