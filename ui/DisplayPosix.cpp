/*
 * Tells at startup whether a display can be reached: any non-empty display variable or a -platform
 * argument counts; otherwise it prints how to get one and fails.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/Startup.h"

namespace qzr {

bool DisplayAvailable(int argc, char** argv) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    // Only the flag is matched, not its value.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return true;
    std::fprintf(stderr, "%s: no display: set DISPLAY or WAYLAND_DISPLAY "
                         "(or QT_QPA_PLATFORM=offscreen to run without one)\n",
                 argc > 0 ? argv[0] : "QZR_Rdr_CP");
    return false;
}

} // namespace qzr
