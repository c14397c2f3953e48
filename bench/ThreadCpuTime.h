#pragma once

#include <ctime>

/** CPU time of the calling thread, in seconds: what one thread's work cost,
    whatever else the machine runs. */
inline double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}
