/*
 * Keeps one folder of backup files, each the usual configuration text plus a backup section with
 * the reason and the structures read. Names scans the folder for serial-stamp names and sorts them
 * newest first. Load reads one file and marks it usable only if it parses and its serial matches
 * its name; List builds on both. Keep skips a copy equal to the unit's newest, picks a free name
 * for the current second, writes it atomically, then trims the unit to MaxPerUnit.
 */
#include "backup/BackupStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <system_error>

#include "backup/BackupPlace.h"
#include "config/AtomicFile.h"
#include "config/ConfigFile.h"

namespace qzr {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

namespace {

struct TReasonName {
    TBackupReason reason;
    const char* key;
    const char* caption;
};

// One row per reason: the key stored in files and the caption the window shows. ReasonKey and
// ReasonCaption look up in either direction.
constexpr TReasonName ReasonNames[] = {
    {TBackupReason::AxisDialog, "axis-dialog", "Сохранение в окне оси"},
    {TBackupReason::Engineering, "engineering", "Запись в конфигураторе"},
    {TBackupReason::Global, "global", "Сохранение данных контроллера"},
    {TBackupReason::FileApply, "file-apply", "Загрузка из файла"},
    {TBackupReason::PedalctlApply, "pedalctl-apply", "qzr-pedalctl apply"},
    {TBackupReason::PedalctlSet, "pedalctl-set", "qzr-pedalctl set"},
    {TBackupReason::FactoryReset, "factory-reset", "Установки по умолчанию"},
};

// Every folder or write failure of Keep leaves through this throw.
[[noreturn]] void Refuse(const std::string& why) { throw EConfigFileError(why); }

std::string SystemReason(const std::error_code& error) { return error.message(); }

// "2026-12-13T06:20:00Z" -> "20261213T062000" and back.
std::string StampOf(const std::string& utc) {
    // Keeps only the digits. Exactly 14 digits become 8 digits, "T", then 6 digits; any other
    // count gives an empty stamp.
    std::string stamp;
    for (char c : utc)
        if (c >= '0' && c <= '9') stamp += c;
    return stamp.size() == 14 ? stamp.substr(0, 8) + "T" + stamp.substr(8) : "";
}

std::string UtcOfStamp(const std::string& stamp) {
    // Offsets from 9 onward skip the T. The stamp's shape is fixed by the pattern in Names.
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + "T" + stamp.substr(9, 2) +
           ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + "Z";
}

bool SameHeld(const TBackupContent& a, const TBackupContent& b) {
    // Only the structures read are compared. Reason, time, version and absent slots are ignored.
    if (a.config.present != b.config.present) return false;
    for (size_t i = 0; i < StructureCount; ++i)
        if (a.config.present[i] && a.config.structures[i] != b.config.structures[i]) return false;
    return true;
}

} // namespace

const char* ReasonKey(TBackupReason reason) {
    for (const TReasonName& name : ReasonNames)
        if (name.reason == reason) return name.key;
    // An unknown reason gives an empty key.
    return "";
}

std::string ReasonCaption(const std::string& key) {
    for (const TReasonName& name : ReasonNames)
        if (key == name.key) return name.caption;
    return key;
}

bool BackupFolder(bool demo, std::string& folder, std::string& error) {
    std::string state;
    if (!ProgramStateFolder(state, error)) return false;
    // Demo and real backups share the state folder but never a subfolder.
    folder = (fs::path(state) / (demo ? "demo-backups" : "backups")).string();
    return true;
}

// The standard library has no thread-safe local time before C++20's time zones, which this
// compiler lacks; the program reads it from one thread.
std::string LocalTimeText(const std::string& utc) {
    int year = 0;
    unsigned month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    // Text that does not parse into six fields comes back unchanged, as it does when the
    // conversion below fails.
    if (std::sscanf(utc.c_str(), "%d-%u-%uT%d:%d:%dZ", &year, &month, &day, &hour, &minute, &second) != 6)
        return utc;
    using namespace std::chrono;
    const sys_seconds when = sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month),
                                                      std::chrono::day(day))) +
                             hours(hour) + minutes(minute) + seconds(second);
    const std::time_t time = system_clock::to_time_t(when);
    const std::tm* local = std::localtime(&time);
    char text[32];
    if (!local || std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", local) == 0) return utc;
    return text;
}

// Lists the structures read even when all four were, so that the file says so itself.
std::string BackupToText(const TBackupContent& content) {
    // The configuration's own text is parsed again, so the backup section is added as one more
    // key.
    TJson root = TJson::parse(ConfigToText(content.config));
    root[BackupSectionKey] =
        TJson{{"reason", content.reason}, {ReadFromPedalsKey, PresentStructureKeys(content.config)}};
    return root.dump(2) + "\n";
}

// The loader checks the section and the structures listed; only the reason is the backup's own.
TBackupContent BackupFromText(const std::string& text) {
    TBackupContent content;
    content.config = ConfigFromText(text);
    const TJson root = TJson::parse(text);
    const auto backup = root.find(BackupSectionKey);
    if (backup != root.end()) {
        const auto reason = backup->find("reason");
        // A missing section or a non-string reason leaves the reason empty, and the file still
        // loads.
        if (reason != backup->end() && reason->is_string()) content.reason = reason->get<std::string>();
    }
    return content;
}

struct TBackupStore::TName {
    std::string fileName;
    uint16_t serial = 0;
    std::string stamp;   // "20261213T062000"
    int sequence = 1;
};

// Files not named as backups are not ours and are left out.
std::vector<TBackupStore::TName> TBackupStore::Names() const {
    // A serial of 1 to 5 digits, a stamp of 8 digits, T and 6 digits, then Z, then an optional
    // sequence of up to 6 digits.
    static const std::regex pattern(R"(^(\d{1,5})-(\d{8}T\d{6})Z(?:-(\d{1,6}))?\.json$)");
    std::vector<TName> names;
    std::error_code error;
    // A missing or unreadable folder ends the scan quietly, giving no backups rather than an
    // error.
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        const std::string fileName = entry->path().filename().string();
        std::smatch match;
        if (!std::regex_match(fileName, match, pattern)) continue;
        const unsigned long serial = std::stoul(match[1].str());
        // Five digits can exceed a uint16_t serial (70000, for instance), so such names are
        // skipped.
        if (serial > 0xFFFF) continue;
        names.push_back({fileName, uint16_t(serial), match[2].str(), match[3].matched ? std::stoi(match[3].str()) : 1});
    }
    std::sort(names.begin(), names.end(), [](const TName& a, const TName& b) {
        // Fixed-width digit stamps compare as strings in time order. Within one second the higher
        // sequence is newer.
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
    });
    return names;
}

TBackup TBackupStore::Load(const TName& name) const {
    TBackup backup;
    backup.fileName = name.fileName;
    backup.path = (fs::path(folder_) / name.fileName).string();
    backup.serial = name.serial;
    backup.savedAt = UtcOfStamp(name.stamp);
    backup.sequence = name.sequence;
    std::string text, error;
    // Each failure leaves usable false with problem set, so List still keeps the entry.
    if (!ReadWholeFile(backup.path, text, error)) {
        backup.problem = "Не удалось прочитать файл: " + error;
        return backup;
    }
    try {
        backup.content = BackupFromText(text);
    } catch (const EConfigFileError& e) {
        backup.problem = e.what();
        return backup;
    }
    // A file whose content's serial differs from its name still loads but is not usable.
    const uint16_t unit = backup.content.config.Unit().UID_SerN;
    if (unit != name.serial) {
        backup.problem = "Копия снята с педалей с серийным номером " + std::to_string(unit) +
                         ", а не " + std::to_string(name.serial) + ", как сказано в имени файла.";
        return backup;
    }
    backup.usable = true;
    return backup;
}

std::vector<TBackup> TBackupStore::List() const {
    std::vector<TBackup> backups;
    for (const TName& name : Names()) backups.push_back(Load(name));
    return backups;
}

std::vector<TBackup> TBackupStore::List(uint16_t serial) const {
    std::vector<TBackup> backups;
    for (const TName& name : Names())
        if (name.serial == serial) backups.push_back(Load(name));
    return backups;
}

TBackupStore::TKept TBackupStore::Keep(const TBackupContent& content) {
    const uint16_t serial = content.config.Unit().UID_SerN;
    std::vector<TName> names = Names();
    std::erase_if(names, [serial](const TName& name) { return name.serial != serial; });
    if (!names.empty()) {
        // Names is newest first, so front is the unit's newest. An unusable newest never
        // suppresses the write.
        const TBackup newest = Load(names.front());
        if (newest.usable && SameHeld(newest.content, content)) return TKept::SameAsNewest;
    }
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) Refuse("не удалось создать папку " + folder_ + ": " + SystemReason(error));

    const std::string stamp = StampOf(Now ? Now() : UtcTimestamp());
    int sequence = 1;
    // Same-second files with sequences 1 and 2 give sequence 3, named serial-stampZ-3.json. The
    // first file of a second has no suffix.
    for (const TName& name : names)
        if (name.stamp == stamp) sequence = std::max(sequence, name.sequence + 1);
    std::string fileName = std::to_string(serial) + "-" + stamp + "Z";
    if (sequence > 1) fileName += "-" + std::to_string(sequence);
    fileName += ".json";
    const std::string path = (fs::path(folder_) / fileName).string();
    std::string writeError;
    // A failed write throws before lastWritten_ changes and before any old file is dropped.
    if (!WriteFileAtomically(path, BackupToText(content), writeError))
        Refuse("не удалось записать файл " + path + ": " + writeError);
    lastWritten_ = path;
    DropOldest(serial);
    return TKept::Written;
}

void TBackupStore::DropOldest(uint16_t serial) {
    size_t kept = 0;
    for (const TName& name : Names()) {
        // Names is newest first, so the unit's first MaxPerUnit files stay: with 101 of them, the
        // oldest is removed. Removal errors are ignored.
        if (name.serial != serial || ++kept <= MaxPerUnit) continue;
        std::error_code ignored;
        fs::remove(fs::path(folder_) / name.fileName, ignored);
    }
}

} // namespace qzr
