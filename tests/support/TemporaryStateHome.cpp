/*
 * A function-local static holds a fresh test folder. A namespace-scope initializer creates it
 * during static initialization, which points XDG_STATE_HOME and LOCALAPPDATA at it. Its destructor
 * deletes the folder at program exit, and errors during that removal are ignored.
 */
#include "tests/support/TemporaryStateHome.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "tests/support/CommandLine.h"

namespace qzr::test {

namespace {

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

struct TStateHome {
    std::filesystem::path folder = MakeTestFolder("qzr-state-home-");
    TStateHome() { SetStateHome(folder); }
    ~TStateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const TStateHome& Home() {
    static const TStateHome home;
    return home;
}

// The comma expression forces Home() to run while globals are initialized, so the variables are
// set before any test code reads them.
[[maybe_unused]] const bool setBeforeMain = (Home(), true);

} // namespace

const std::filesystem::path& TemporaryStateHome() { return Home().folder; }

void SetStateHome(const std::filesystem::path& folder) {
    // An empty path selects the static folder again, so SetStateHome("") undoes a temporary
    // redirection.
    const std::string value = (folder.empty() ? Home().folder : folder).string();
    SetVariable("XDG_STATE_HOME", value);
    SetVariable("LOCALAPPDATA", value);
}

} // namespace qzr::test
