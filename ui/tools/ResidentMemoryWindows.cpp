/*
 * Reads this process's working set through K32GetProcessMemoryInfo and returns it in KiB, or -1
 * when the call fails.
 */
#include <windows.h>
#include <psapi.h>

#include "ui/tools/ResidentMemory.h"

namespace qzr {

long ResidentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    // Whole KiB only: 5000 bytes gives 4.
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

} // namespace qzr
