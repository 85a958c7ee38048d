#pragma once
// Every test program that links TemporaryStateHome.cpp keeps the program state it makes
// (the backups) in a temporary folder of its own, never in the real home: the folder is set
// as XDG_STATE_HOME (and LOCALAPPDATA, for Windows) before main runs, and removed at exit.
#include <filesystem>

namespace qzr::test {

const std::filesystem::path& TemporaryStateHome();
// Points the state folder elsewhere for a while (an unwritable place, say); "" puts it back.
void SetStateHome(const std::filesystem::path& folder);

} // namespace qzr::test
