#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

void SetFineTimerSlack() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool MakeThreadTimeCritical() {
    SetFineTimerSlack();
    // A middling real-time priority: above every normal thread, below the
    // kernel's own real-time work. The thread sleeps between its actions, so
    // it never starves the rest of the system.
    sched_param param{};
    int lo = sched_get_priority_min(SCHED_FIFO);
    int hi = sched_get_priority_max(SCHED_FIFO);
    param.sched_priority = lo + (hi - lo) / 4;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

bool EnterTimeCritical() {
    SetFineTimerSlack();
    sched_param param{};
    const int lo = sched_get_priority_min(SCHED_FIFO);
    const int hi = sched_get_priority_max(SCHED_FIFO);
    param.sched_priority = lo + (hi - lo) / 4;
    // 0 is the calling thread; a program started meanwhile (a help page's
    // browser, say) starts at normal priority.
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

void LeaveTimeCritical() {
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
}
