#pragma once
// What writing a file safely needs of the operating system: an exclusive create, a flush to
// the disk, the old file's owner and mode, and a replace that survives a power loss. Each
// system brings its own FileSync source.
#include <cstdio>
#include <string>

namespace qzr {

// A new file opened for writing; nullptr (errno set) when it exists or cannot be made.
std::FILE* OpenNewFile(const std::string& path);
// Flushes the file's data to the disk; false with errno set.
bool SyncToDisk(std::FILE* file);
// Gives the new file the mode (and, where the program may set it, the owner) of `original`.
// False with errno set when the mode cannot be given.
bool TakeOwnerAndMode(std::FILE* file, const std::string& original);
// Puts `part` in the place of `target` (which may or may not exist) so that it stays there
// after a power loss; false with the system's reason.
bool ReplaceDurably(const std::string& part, const std::string& target, std::string& error);

} // namespace qzr
