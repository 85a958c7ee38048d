#pragma once
// What writing a file safely needs of the operating system: an exclusive create and a flush
// to the disk. Each system brings its own FileSync source.
#include <cstdio>
#include <string>

namespace qzr {

// A new file opened for writing; nullptr (errno set) when it exists or cannot be made.
std::FILE* OpenNewFile(const std::string& path);
// Flushes the file's data to the disk; false with errno set.
bool SyncToDisk(std::FILE* file);

} // namespace qzr
