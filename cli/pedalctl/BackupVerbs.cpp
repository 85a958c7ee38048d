/*
 * Implements the backups and restore verbs. Backups lists the backup store's entries either for
 * the connected unit or, with `all`, for every unit without connecting. For the connected unit it
 * reads the pedals' structures, and compares each usable backup through a restore plan. It numbers
 * entries per serial in list order and prints them as text or JSON. Restore reads the pedals,
 * picks that unit's backup by its 1-based number and checks that it can be restored. It then
 * prints the plan and executes it, optionally as a dry run, while holding a backup operation and
 * an attended write.
 */
#include "cli/pedalctl/BackupVerbs.h"

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "backup/BackupRestore.h"
#include "cli/pedalctl/ExitStatus.h"
#include "cli/pedalctl/ReportText.h"
#include "cli/pedalctl/VerbSupport.h"
#include "config/ConfigFile.h"

namespace qzr::pedalctl {

namespace {

using TJson = nlohmann::ordered_json;
using TStructures = std::array<TStructureBytes, StructureCount>;

// On failure it complains and returns nullopt, which every caller turns into ExitBadFile.
std::optional<TBackupStore> OpenStore(TPedalctlSession& session) {
    std::string error;
    std::optional<TBackupStore> store = session.Backups().Store(error);
    if (!store) Complain("Не найти папку резервных копий: " + error);
    return store;
}

bool ReadStructures(TPedalctlSession& session, TStructures& pedals) {
    std::string error;
    if (session.Applier().ReadAll(pedals, error)) return true;
    Complain(error);
    return false;
}

// Keys come out in StructureKinds order, one for each set bit; an empty set gives an empty list.
std::vector<std::string> Keys(const std::bitset<StructureCount>& structures) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < StructureCount; ++i)
        if (structures[i]) keys.push_back(StructureKinds()[i].key);
    return keys;
}

// {"a", "b", "c"} gives "a, b, c"; an empty list gives "".
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// The structures restoring the backup would write.
std::bitset<StructureCount> Differing(TStructureCodec& codec, const TBackup& backup, const TStructures& pedals) {
    // Bit i is set when the plan's structure i Changes(), so none() means the backup matches the
    // pedals.
    const TApplyPlan plan = RestorePlan(codec, backup, pedals);
    std::bitset<StructureCount> differing;
    for (size_t i = 0; i < StructureCount; ++i) differing[i] = plan.structures[i].Changes();
    return differing;
}

struct TListed {
    int number;   // among its unit's backups
    // Points into the vector of backups in Backups, which outlives every TListed built from it.
    const TBackup* backup;
    std::optional<std::bitset<StructureCount>> differing;   // against the connected pedals
};

void PrintText(const std::vector<TListed>& listed, const std::string& folder, std::optional<uint16_t> unit) {
    if (listed.empty()) {
        // Without a unit this reads as no backups at all in the folder.
        std::cout << "Резервных копий " << (unit ? "педалей с серийным номером " + std::to_string(*unit) : std::string())
                  << " нет в папке " << folder << "\n";
        return;
    }
    std::cout << "Резервные копии " << (unit ? "педалей с серийным номером " + std::to_string(*unit) : std::string("всех педалей"))
              << ", новые первыми (папка " << folder << "):\n";
    for (const TListed& item : listed) {
        const TBackup& backup = *item.backup;
        // With a unit the serial prefix is left out, since every line belongs to that unit.
        std::cout << (unit ? "" : std::to_string(backup.serial) + " ") << item.number << "  "
                  << LocalTimeText(backup.savedAt) << "  ";
        // An unusable backup shows only its problem; the structure comparison and contents are
        // skipped.
        if (!backup.usable) {
            std::cout << "непригодна: " << backup.problem << "\n";
            continue;
        }
        std::cout << (backup.content.reason.empty() ? "-" : backup.content.reason);
        // differing is set only in the per-unit listing, so the comparison is shown only there.
        if (item.differing)
            std::cout << "  " << (item.differing->none() ? "совпадает с педалями" : "отличаются: " + Joined(Keys(*item.differing)));
        // Stored structures are listed only when the backup holds fewer than all of them.
        if (!backup.content.config.present.all()) std::cout << "  (хранит: " << Joined(Keys(backup.content.config.present)) << ")";
        std::cout << "\n";
    }
}

void PrintJson(const std::vector<TListed>& listed, const std::string& folder) {
    TJson backups = TJson::array();
    for (const TListed& item : listed) {
        const TBackup& backup = *item.backup;
        TJson entry = {{"number", item.number},           {"unit", backup.serial},
                       {"file", backup.path},             {"saved-at", backup.savedAt},
                       {"local-time", LocalTimeText(backup.savedAt)}, {"usable", backup.usable}};
        if (!backup.usable) {
            entry["problem"] = backup.problem;
        } else {
            entry["reason"] = backup.content.reason;
            entry["structures"] = Keys(backup.content.config.present);
            if (item.differing) entry["differs"] = Keys(*item.differing);
        }
        backups.push_back(entry);
    }
    std::cout << TJson{{"folder", folder}, {"backups", backups}}.dump(2) << "\n";
}

} // namespace

int Backups(const TCommonOptions& common, bool json, bool all) {
    TConnected c;
    TStructures pedals{};
    // `all` builds the session directly from the demo file without Connect. pedals then stays
    // zeroed but is never read, because unit stays nullopt.
    if (all) {
        try {
            c.session = std::make_unique<TPedalctlSession>(common.demoFile);
        } catch (const EConfigFileError& e) {
            Complain(e.what());
            return ExitBadFile;
        }
    } else {
        c = Connect(common);
        if (c.status != ExitDone) return c.status;
        if (!ReadStructures(*c.session, pedals)) return ExitNoPedals;
    }
    const std::optional<TBackupStore> store = OpenStore(*c.session);
    if (!store) return ExitBadFile;
    // The unit is identified by the serial held in the global structure.
    const std::optional<uint16_t> unit = all ? std::nullopt : std::optional(UnitIdentityOf(pedals[siGlobal]).UID_SerN);
    const std::vector<TBackup> backups = unit ? store->List(*unit) : store->List();
    std::vector<TListed> listed;
    std::map<uint16_t, int> numbers;
    for (const TBackup& backup : backups) {
        // Numbering runs per serial in list order: serials 7, 7, 9, 7 get 1, 2, 1, 3, because a
        // missing map key starts at 0 before ++.
        TListed item{++numbers[backup.serial], &backup, std::nullopt};
        // Only usable backups of the connected unit are compared; others keep differing empty.
        if (unit && backup.usable) item.differing = Differing(c.session->Applier().Codec(), backup, pedals);
        listed.push_back(item);
    }
    if (json)
        PrintJson(listed, store->Folder());
    else
        PrintText(listed, store->Folder(), unit);
    return ExitDone;
}

int Restore(const TCommonOptions& common, int number, bool dryRun) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    TStructures pedals{};
    if (!ReadStructures(*c.session, pedals)) return ExitNoPedals;
    const std::optional<TBackupStore> store = OpenStore(*c.session);
    if (!store) return ExitBadFile;
    const TUnitIdentity unit = UnitIdentityOf(pedals[siGlobal]);
    const std::vector<TBackup> backups = store->List(unit.UID_SerN);
    // With 3 backups, only numbers 1 through 3 are accepted; anything else names the count and the
    // folder.
    if (number < 1 || size_t(number) > backups.size()) {
        Complain("Нет резервной копии " + std::to_string(number) + " педалей с серийным номером " +
                 std::to_string(unit.UID_SerN) + ": их " + std::to_string(backups.size()) + " в папке " +
                 store->Folder() + " (список: qzr-pedalctl backups).");
        return ExitBadFile;
    }
    // Turns the 1-based number into an index: 1 is the first listed backup.
    const TBackup& backup = backups[size_t(number) - 1];
    std::string why;
    // CanRestore puts its refusal text in why, which is passed on unchanged.
    if (!CanRestore(backup, unit, why)) {
        Complain(why);
        return ExitBadFile;
    }
    std::cout << "Резервная копия " << number << " от " << LocalTimeText(backup.savedAt) << " ("
              << (backup.content.reason.empty() ? "-" : backup.content.reason) << "), файл " << backup.path << "\n";
    TConfigApplier& applier = c.session->Applier();
    const TApplyPlan plan = RestorePlan(applier.Codec(), backup, pedals);
    PrintPlan(std::cout, plan, unit, unit);
    // Both guards are held across Execute and destroyed in reverse order when the function
    // returns.
    const TBackupKeeper::TOperation operation(&c.session->Backups(), TBackupReason::PedalctlApply);
    const TAttendedWrite attended(*c.session);
    // Finish turns Execute's result into the exit status; with dryRun the plan is passed as a dry
    // run.
    return Finish(applier.Execute(plan, dryRun));
}

} // namespace qzr::pedalctl
