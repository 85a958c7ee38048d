/*
 * Gives the Windows state folder as qzr-rudder-panel under LOCALAPPDATA; an unset or empty
 * variable fails with a reason.
 */
#include <cstdlib>
#include <filesystem>

#include "backup/BackupPlace.h"

namespace qzr {

bool ProgramStateFolder(std::string& folder, std::string& error) {
    const char* local = std::getenv("LOCALAPPDATA");
    if (!local || !*local) {
        error = "не задана папка данных программ (переменная LOCALAPPDATA)";
        return false;
    }
    folder = (std::filesystem::path(local) / "qzr-rudder-panel").string();
    return true;
}

} // namespace qzr
