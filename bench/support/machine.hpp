// What the machine and a process look like while a benchmark runs: figures printed beside its results.
#pragma once

#include <sys/types.h>

namespace fremo::bench {

// The one-minute load average, 0 when it cannot be read.
double loadAverage();

// The resident memory (VmRSS) of a process in MB, 0 when it cannot be read.
double residentMegabytes(pid_t pid);

}  // namespace fremo::bench
