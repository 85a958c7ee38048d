/*
 * POSIX errno values and the udev monitor reason that the demo's situations play.
 */
#include <cerrno>

#include "hid/sim/SystemFaults.h"

namespace qzr::sim {

const TSystemFaults& SystemFaults() {
    static const TSystemFaults faults{EACCES, EBUSY, "cannot open the udev netlink socket"};
    return faults;
}

} // namespace qzr::sim
