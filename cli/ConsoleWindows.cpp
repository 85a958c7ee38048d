/*
 * Switches the console to UTF-8 while the program runs and registers an exit handler that puts the
 * saved code pages back. Also lets a windowed program print into the console of the program that
 * started it.
 */
#include <cstdio>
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

void ReachParentConsole() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The console attached here had not been switched to UTF-8 yet, so the switch happens only
    // after stdout has been reopened onto it.
    if (std::freopen("CONOUT$", "w", stdout) != nullptr) UseUtf8Console();
}

} // namespace qzr::cli
