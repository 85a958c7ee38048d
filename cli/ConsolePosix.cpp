#include "cli/Console.h"

namespace qzr::cli {

// Terminals take the bytes as the locale says; there is nothing to switch.
void UseUtf8Console() {}

void ReachParentConsole() {}

} // namespace qzr::cli
