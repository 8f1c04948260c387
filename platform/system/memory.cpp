#include "platform/system/memory.hpp"

#include <malloc.h>

namespace fremo::plat {

void keepWorkingMemory() {
    // Fixed thresholds: the allocator's own move with each large block freed, so that the same keystroke costs
    // ten times more page faults on one run than on another.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
}

}  // namespace fremo::plat
