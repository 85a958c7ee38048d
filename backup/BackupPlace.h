#pragma once
// Where the backups are kept: a folder of the user's own program state, apart from the files
// the user saves, so that nothing the user does with those touches them.
#include <string>

namespace qzr {

// The program's state folder: $XDG_STATE_HOME/qzr-rudder-panel (~/.local/state/... when
// unset) on Linux, %LOCALAPPDATA%\qzr-rudder-panel on Windows. False with the reason when
// the system names no such place.
bool ProgramStateFolder(std::string& folder, std::string& error);

// Its "backups" folder, or "demo-backups" for the virtual pedals, which are not the user's.
bool BackupFolder(bool demo, std::string& folder, std::string& error);

} // namespace qzr
