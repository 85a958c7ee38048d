#include "ui/Startup.h"

namespace qzr {

// Windows always has its desktop to show the windows on.
bool DisplayAvailable(int, char**) { return true; }

} // namespace qzr
