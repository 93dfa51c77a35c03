/*
 * Narrows a thread's affinity mask by the processor the caller is on at that moment; outside Linux
 * it does nothing.
 */
#include "SideThread.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

void KeepOffCurrentProcessor(std::thread::native_handle_type thread)
{
#ifdef Q_OS_LINUX
    const int current = sched_getcpu();
    cpu_set_t allowed;
    if (current < 0 || pthread_getaffinity_np(thread, sizeof allowed, &allowed) != 0) {
        return;
    }
    CPU_CLR(current, &allowed);
    // A thread allowed only this processor, say mask {3} with the caller on 3, keeps its mask,
    // since Linux refuses an empty one.
    if (CPU_COUNT(&allowed) > 0) {
        pthread_setaffinity_np(thread, sizeof allowed, &allowed);
    }
#else
    (void)thread;
#endif
}
