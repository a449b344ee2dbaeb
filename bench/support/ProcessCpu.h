// CPU milliseconds used by every thread of the process so far: the work itself, whatever the
// machine's load does to the wall time of parallel rows.
#pragma once

#include <sys/resource.h>

inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return 1e3 * double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-3 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
