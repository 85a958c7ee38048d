// qzr-pedalctl's backups on virtual pedals kept in a file: what each write leaves behind, the
// list, and a backup brought back; the executable with its command line and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/pedalctl/ExitStatus.h"
#include "config/ConfigFile.h"
#include "tests/support/CommandLine.h"
#include "tests/support/TemporaryStateHome.h"

namespace qzr::pedalctl {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    // Binary read of a whole file, used here for the stderr capture and for backup files.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// status stays -1 unless the run reports one. out is the captured standard output, and err is the
// contents of the stderr redirect file.
struct TRun {
    int status = -1;
    std::string out, err;
};

class BackupVerbsTest : public ::testing::Test {
protected:
    fs::path folder;
    fs::path controller;   // the virtual controller's own file
    fs::path state;        // the state folder the program is given

    void SetUp() override {
        // Each test gets a fresh folder. The program's state home points inside it, so backups
        // never touch the real state folder, and TearDown clears the setting before removing the
        // folder.
        folder = test::MakeTestFolder("qzr-pedalctl-backups-");
        controller = folder / "controller.json";
        state = folder / "state";
        test::SetStateHome(state);
    }
    void TearDown() override {
        test::SetStateHome({});
        fs::remove_all(folder);
    }

    TRun Run(const std::string& arguments) const {
        // The shell redirects standard error to a file that every run overwrites, and err is read
        // back from that file once the run ends.
        const fs::path err = folder / "stderr.txt";
        // The controller file persists between runs, so each invocation sees the pedal values the
        // previous one left.
        const std::string command = std::string(QZR_PEDALCTL) + " --demo=" + controller.string() + " " +
                                    arguments + " 2>" + err.string();
        const test::TCommandRun finished = test::RunCommandLine(command);
        return {finished.status, finished.out, ReadText(err)};
    }
    // Demo runs keep their backups in demo-backups, a folder name different from the one the help
    // text names.
    fs::path BackupFolder() const { return state / "qzr-rudder-panel" / "demo-backups"; }
    std::vector<fs::path> BackupFiles() const {
        std::vector<fs::path> files;
        // There are no files until the first backup creates the folder, and directory order is
        // unspecified, so callers index only a single-file result.
        if (fs::exists(BackupFolder()))
            for (const auto& entry : fs::directory_iterator(BackupFolder())) files.push_back(entry.path());
        return files;
    }
    nlohmann::json Listed() const {
        const TRun run = Run("backups --json");
        // EXPECT rather than ASSERT, so a failed listing is reported and the parse of its output
        // then throws.
        EXPECT_EQ(run.status, ExitDone) << run.err;
        return nlohmann::json::parse(run.out);
    }
    std::array<TStructureBytes, StructureCount> Pedals() const { return LoadConfigFile(controller.string()).structures; }
};

TEST_F(BackupVerbsTest, EveryWriteLeavesOneBackupAndRestoreBringsItBack) {
    ASSERT_EQ(Run("show").status, ExitDone);
    EXPECT_TRUE(BackupFiles().empty()) << "reading keeps nothing";
    EXPECT_EQ(Run("set --dry-run rudder.DeadZoneLow=25").status, ExitDone);
    EXPECT_TRUE(BackupFiles().empty()) << "a dry run writes nothing";

    const auto factory = Pedals();
    // A backup records the state before a write, so this one holds the factory values.
    ASSERT_EQ(Run("set rudder.DeadZoneLow=25 left-brake.AUX_LedOn=true").status, ExitDone);
    EXPECT_EQ(BackupFiles().size(), 1u) << "one set of two structures, one backup";
    const auto tuned = Pedals();
    const fs::path saved = folder / "tuned.json";
    ASSERT_EQ(Run("save " + saved.string()).status, ExitDone);
    ASSERT_EQ(Run("factory-reset --yes").status, ExitDone);
    ASSERT_EQ(Pedals(), factory);
    ASSERT_EQ(Run("apply " + saved.string()).status, ExitDone);
    ASSERT_EQ(Run("factory-reset --yes").status, ExitDone);
    // save does not write the pedals, so four backups are left: set, factory-reset, apply and
    // factory-reset. Newest first they hold tuned, factory, tuned and factory values.
    ASSERT_EQ(BackupFiles().size(), 4u);

    const nlohmann::json listed = Listed();
    EXPECT_EQ(listed["folder"], BackupFolder().string());
    const nlohmann::json& backups = listed["backups"];
    ASSERT_EQ(backups.size(), 4u);
    // Each reason names the write that replaced the backed-up values, newest first, and numbers
    // start at 1.
    const char* reasons[] = {"factory-reset", "pedalctl-apply", "factory-reset", "pedalctl-set"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(backups[i]["number"], i + 1);
        EXPECT_EQ(backups[i]["reason"], reasons[i]);
        EXPECT_EQ(backups[i]["usable"], true);
        EXPECT_EQ(backups[i]["structures"].size(), 4u);
    }
    // The newest holds the tuned values while the pedals now hold factory ones, so exactly the two
    // structures that were set differ.
    EXPECT_EQ(backups[0]["differs"], nlohmann::json({"rudder", "left-brake"}));
    EXPECT_EQ(backups[1]["differs"], nlohmann::json::array()) << "the factory values, as the pedals hold now";

    const TRun text = Run("backups");
    EXPECT_NE(text.out.find("factory-reset  отличаются: rudder, left-brake"), std::string::npos) << text.out;

    // With no number, restore takes backup 1. The dry run must leave both the pedals and the
    // backup count unchanged.
    const TRun dry = Run("restore --dry-run");
    EXPECT_EQ(dry.status, ExitDone) << dry.err;
    EXPECT_NE(dry.out.find("Руль (rudder): будет записана"), std::string::npos) << dry.out;
    EXPECT_EQ(Pedals(), factory);
    EXPECT_EQ(BackupFiles().size(), 4u);

    const TRun restored = Run("restore");
    EXPECT_EQ(restored.status, ExitDone) << restored.err;
    EXPECT_NE(restored.out.find("Руль (rudder): записана и проверена"), std::string::npos) << restored.out;
    EXPECT_EQ(Pedals(), tuned);
    // The restore itself backed up the factory values it overwrote, so that backup is now number 1
    // and differs from the tuned pedals in the same two structures.
    EXPECT_EQ(Listed()["backups"][0]["differs"], nlohmann::json({"rudder", "left-brake"}))
        << "the restore kept the factory values it replaced";

    // The newest is now what the restore replaced: restoring it undoes the restore.
    EXPECT_EQ(Run("restore 1").status, ExitDone);
    EXPECT_EQ(Pedals(), factory);
}

TEST_F(BackupVerbsTest, BadBackupsAreListedAndNeverApplied) {
    ASSERT_EQ(Run("set rudder.DeadZoneLow=25").status, ExitDone);
    ASSERT_EQ(BackupFiles().size(), 1u);
    const std::string good = ReadText(BackupFiles()[0]);
    // The serial is the file name up to its first '-', so the bad copies below are filed under the
    // same unit.
    const std::string serial = BackupFiles()[0].filename().string().substr(0, BackupFiles()[0].filename().string().find('-'));
    // The first 300 bytes of a valid file make a truncated copy; its later time makes it number 1.
    std::ofstream(BackupFolder() / (serial + "-20991231T235959Z.json"), std::ios::binary) << good.substr(0, 300);
    std::ofstream(BackupFolder() / "4321-20991231T235958Z.json", std::ios::binary) << good;
    const auto before = Pedals();

    const nlohmann::json backups = Listed()["backups"];
    // Without --all only the current unit's two backups are listed, and number 1 is the truncated
    // one.
    ASSERT_EQ(backups.size(), 2u) << "another unit's are not listed";
    EXPECT_EQ(backups[0]["usable"], false);
    EXPECT_NE(backups[0]["problem"].get<std::string>().find("Файл не в формате JSON"), std::string::npos);
    EXPECT_EQ(Run("backups --all --json").status, ExitDone);
    const nlohmann::json all = nlohmann::json::parse(Run("backups --all --json").out)["backups"];
    ASSERT_EQ(all.size(), 3u);

    const TRun truncated = Run("restore 1");
    EXPECT_EQ(truncated.status, ExitBadFile);
    EXPECT_NE(truncated.err.find("непригодна: Файл не в формате JSON"), std::string::npos) << truncated.err;
    // Only two backups are numbered for this unit, so number 3 does not exist, and it is reported
    // with the same exit status as a bad file.
    const TRun missing = Run("restore 3");
    EXPECT_EQ(missing.status, ExitBadFile);
    EXPECT_NE(missing.err.find("Нет резервной копии 3"), std::string::npos) << missing.err;
    EXPECT_EQ(Pedals(), before);
    // Backup numbers start at 1, so 0 is a command-line mistake and not a missing backup.
    EXPECT_EQ(Run("restore 0").status, ExitUsage);
}

TEST_F(BackupVerbsTest, AnUnwritableBackupFolderLetsTheWriteGoAheadAndSaysSo) {
    fs::create_directories(state / "qzr-rudder-panel");
    // A file in place of the folder makes creating the backup folder fail.
    std::ofstream(BackupFolder()) << "a file where the folder should be";
    const TRun run = Run("set rudder.DeadZoneLow=25");
    EXPECT_EQ(run.status, ExitDone) << run.err;
    EXPECT_NE(run.err.find("qzr-pedalctl: Резервная копия прежних настроек педалей не сохранена: не удалось "
                           "создать папку"), std::string::npos) << run.err;
    // The write still happened even though no backup was kept; the test expects DeadZoneLow at
    // byte 8 of the rudder structure.
    EXPECT_EQ(Pedals()[siRudder][8], 25);
    const TRun reset = Run("factory-reset --yes");
    EXPECT_EQ(reset.status, ExitDone);
    EXPECT_NE(reset.err.find("не сохранена"), std::string::npos) << reset.err;
}

TEST_F(BackupVerbsTest, HelpSaysWhereTheBackupsAre) {
    // Run directly, without --demo or a stderr redirect, since only the help on standard output is
    // checked.
    const test::TCommandRun help = test::RunCommandLine(std::string(QZR_PEDALCTL) + " --help");
    EXPECT_EQ(help.status, ExitDone);
    EXPECT_NE(help.out.find("restore [N] [--dry-run]"), std::string::npos);
    EXPECT_NE(help.out.find("$XDG_STATE_HOME/qzr-rudder-panel/backups"), std::string::npos);
}

} // namespace
} // namespace qzr::pedalctl
