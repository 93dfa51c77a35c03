// Preloaded (LD_PRELOAD) beside the first-frame probe, to compare the game as
// built with the same game whose threads the scheduler alone places: asking
// to move a thread to other processors does nothing and succeeds.

#include <pthread.h>
#include <sched.h>

extern "C" int pthread_setaffinity_np(pthread_t, size_t, const cpu_set_t*)
{
    return 0;
}
