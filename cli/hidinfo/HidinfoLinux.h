#pragma once
// qzr-hidinfo on Linux: hidraw nodes listed by udev, named on the command line by their path.
#include <ostream>
#include <string>
#include <vector>

#include "hid/linux/HidrawPlatform.h"

namespace qzr::hidinfo {

// Every node udev lists, or only `nodes` when some are named. Returns the exit status.
int ListInterfaces(THidrawPlatform& platform, const std::vector<std::string>& nodes,
                   bool udevRuleInstalled, std::ostream& out, std::ostream& err);

} // namespace qzr::hidinfo
