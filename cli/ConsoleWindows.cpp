#include <cstdlib>
#include <windows.h>

#include "cli/Console.h"

namespace qzr::cli {

namespace {

UINT gOutputCodePage = 0;
UINT gInputCodePage = 0;

void RestoreCodePages() {
    ::SetConsoleOutputCP(gOutputCodePage);
    ::SetConsoleCP(gInputCodePage);
}

} // namespace

void UseUtf8Console() {
    gOutputCodePage = ::GetConsoleOutputCP();
    gInputCodePage = ::GetConsoleCP();
    if (gOutputCodePage == 0 || gOutputCodePage == CP_UTF8) return;   // no console, or UTF-8 already
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    std::atexit(RestoreCodePages);
}

} // namespace qzr::cli
