#pragma once
// The backups of one folder: a configuration file (the usual format) per write, named by the
// unit's serial number and the UTC time, with what caused it and which structures were read
// from the pedals recorded under the extra key "backup".
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/PedalConfig.h"

namespace qzr {

enum class TBackupReason { AxisDialog, Engineering, Global, FileApply, PedalctlApply, PedalctlSet, FactoryReset };

// "axis-dialog", ... as the file and qzr-pedalctl name it.
const char* ReasonKey(TBackupReason reason);
// How the window names a reason key; the key itself when it is none of ours.
std::string ReasonCaption(const std::string& key);

// What one backup keeps: config.present are the structures read from the pedals before the
// write; the others hold zeros, which nothing applies.
struct TBackupContent {
    TPedalConfig config;
    std::string reason;
};

struct TBackup {
    std::string path;
    std::string fileName;
    uint16_t serial = 0;     // as the name says
    std::string savedAt;     // UTC as the name says: "2026-12-13T06:20:00Z"
    int sequence = 1;        // among backups of the same second
    bool usable = false;
    std::string problem;     // why it is not usable, in the loader's words
    TBackupContent content;
};

// "13.12.2026 09:20:00": a UTC time of the form above in the computer's local time.
std::string LocalTimeText(const std::string& utc);

class TBackupStore {
public:
    static constexpr size_t MaxPerUnit = 100;

    explicit TBackupStore(std::string folder) : folder_(std::move(folder)) {}
    const std::string& Folder() const { return folder_; }

    // Newest first: every unit's, or one unit's.
    std::vector<TBackup> List() const;
    std::vector<TBackup> List(uint16_t serial) const;

    enum class TKept { Written, SameAsNewest };
    // Writes the backup unless the unit's newest one holds the same, then drops the unit's
    // oldest beyond MaxPerUnit. Throws EConfigFileError with the system's reason.
    TKept Keep(const TBackupContent& content);
    // The file the last Keep wrote.
    const std::string& LastWritten() const { return lastWritten_; }

    // The time a backup gets; tests set their own.
    std::function<std::string()> Now;

private:
    struct TName;
    std::vector<TName> Names() const;
    TBackup Load(const TName& name) const;
    void DropOldest(uint16_t serial);

    std::string folder_;
    std::string lastWritten_;
};

// The file's text, and back; BackupFromText throws EConfigFileError as the loader does.
std::string BackupToText(const TBackupContent& content);
TBackupContent BackupFromText(const std::string& text);

} // namespace qzr
