#pragma once

// Scheduling of the calling thread.

// Asks for real-time (first-in, first-out) scheduling of the calling thread;
// when that is refused the thread keeps its normal priority. Either way its
// timer slack becomes 1 microsecond, so its sleeps end when they are due.
// True when real-time scheduling was granted.
bool MakeThreadTimeCritical();

// Only the 1-microsecond timer slack, at normal priority.
void SetFineTimerSlack();
