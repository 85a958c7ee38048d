/*
 * Windows error codes for a refused open, and the reason notifications fail, for the demo's
 * situations; the table is built on first use.
 */
#include <windows.h>

#include "hid/sim/SystemFaults.h"

namespace qzr::sim {

const TSystemFaults& SystemFaults() {
    static const TSystemFaults faults{ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                                      "cannot create the notification window (Windows error 1400)"};
    return faults;
}

} // namespace qzr::sim
