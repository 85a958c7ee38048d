#pragma once
// The configuration file: JSON in UTF-8, one file for the whole configuration. The structure
// bytes are what counts; the decoded fields beside them are for people to read and diff, and a
// file whose fields disagree with its bytes is refused as edited half-way.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/PedalConfig.h"

namespace qzr {

constexpr const char* ConfigFormatName = "qzr-rudder-pedals";
constexpr int ConfigFormatVersion = 1;
// A file holding only some structures lists them as {"backup": {"read-from-pedals": [...]}}.
constexpr const char* BackupSectionKey = "backup";
constexpr const char* ReadFromPedalsKey = "read-from-pedals";

// Why a file cannot be taken, in Russian, naming what is wrong and where.
class EConfigFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's text, ending in a newline.
std::string ConfigToText(const TPedalConfig& config);
// Throws EConfigFileError.
TPedalConfig ConfigFromText(const std::string& text);

// Written beside the target and renamed over it, so a failure never leaves a partial file.
// Throws EConfigFileError with the system's reason.
void SaveConfigFile(const std::string& path, const TPedalConfig& config);
TPedalConfig LoadConfigFile(const std::string& path);
// The same from an open stream (standard input), with the same size limit; `name` names it.
TPedalConfig LoadConfigFromStream(std::FILE* stream, const std::string& name);

// The keys of the structures the configuration holds, in file order.
std::vector<std::string> PresentStructureKeys(const TPedalConfig& config);

// Now as "2026-12-11T19:05:00Z".
std::string UtcTimestamp();

} // namespace qzr
