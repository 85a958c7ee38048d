#include <cstdlib>
#include <filesystem>

#include "backup/BackupPlace.h"

namespace qzr {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// A relative XDG_STATE_HOME is to be ignored, as the XDG base directory rules say.
bool ProgramStateFolder(std::string& folder, std::string& error) {
    std::filesystem::path state = Variable("XDG_STATE_HOME");
    if (state.empty() || state.is_relative()) {
        const std::filesystem::path home = Variable("HOME");
        if (home.empty() || home.is_relative()) {
            error = "не задана домашняя папка (переменная HOME)";
            return false;
        }
        state = home / ".local" / "state";
    }
    folder = (state / "qzr-rudder-panel").string();
    return true;
}

} // namespace qzr
