// Backups before every write, on the virtual pedals reached as the windows and the tool reach
// them: what each write path keeps, which frames go out, and that nothing blocks the write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "backup/BackupKeeper.h"
#include "backup/BackupRestore.h"
#include "config/ConfigApplier.h"
#include "hid/sim/SimulatedPlatform.h"
#include "link/PedalLink.h"
#include "records/AxisRecords.h"
#include "tests/support/FakeServices.h"
#include "tests/support/PedalOperations.h"
#include "tests/support/TemporaryStateHome.h"
#include "tests/support/VirtualLoop.h"

namespace qzr {
namespace {

namespace fs = std::filesystem;
using sim::TEmulatedPedals;
using TFrames = std::vector<std::vector<uint8_t>>;

// Structure bytes lack the report id byte, so this is the report offset of DeadZoneLow (9) less
// one. The first test confirms it: 99 written through DeadZoneLow turns up here.
constexpr size_t DeadZoneLowByte = 8;

// Members are initialised in declaration order: link needs platform, keeper and axes need
// link.channel, and applier needs link.connection. The loop serves as event poster, tick counter
// and message pump all at once.
class BackupKeeperTest : public ::testing::Test {
protected:
    test::TVirtualLoop loop;
    test::TRecordingMessages messages;
    sim::TSimulatedPlatform platform{loop};
    std::shared_ptr<TEmulatedPedals> pedals = platform.PlugPedals(0x04D2);
    TPedalLink link{platform, loop, messages, loop, loop};
    TBackupKeeper keeper{link.channel};
    TAxisRecords axes{link.channel, &link.rubr};
    TConfigApplier applier{*link.connection, link.channel, loop, loop};
    fs::path folder = test::TemporaryStateHome() / "keeper-test";

    // RunPending delivers the plug event so the connection finds the device. Clearing the log
    // leaves each test only its own frames. Tune works on the emulator directly, so it sends no
    // frames.
    void SetUp() override {
        keeper.SetFolder(folder.string());
        // Every axis its own values, so that a backup shows which one it holds.
        for (size_t i = siRudder; i <= siRightBrake; ++i) Tune(i, uint8_t(20 + i));
        loop.RunPending();
        ASSERT_NE(link.connection->Device(), nullptr);
        pedals->ClearLog();
    }
    void TearDown() override { fs::remove_all(folder); }

    // The emulator's bytes for the structure at that index, copied into the fixed-size array the
    // backups use.
    TStructureBytes Held(size_t index) const {
        const auto bytes = pedals->Structure(StructureKinds()[index].id);
        TStructureBytes result;
        std::copy(bytes.begin(), bytes.end(), result.begin());
        return result;
    }
    void Tune(size_t index, uint8_t deadZone) {
        auto bytes = pedals->Structure(StructureKinds()[index].id);
        bytes[DeadZoneLowByte] = deadZone;
        pedals->SetStructure(StructureKinds()[index].id, bytes);
    }
    // All four structures as the emulator holds them, indexed as StructureKinds() is.
    std::array<TStructureBytes, StructureCount> HeldAll() const {
        std::array<TStructureBytes, StructureCount> all;
        for (size_t i = 0; i < StructureCount; ++i) all[i] = Held(i);
        return all;
    }
    // A fresh store lists the folder on every call. The tests treat front() as the newest backup.
    std::vector<TBackup> Backups() const { return TBackupStore(folder.string()).List(); }
    // Lets the pedals reboot and the connection refresh after a write.
    void Settle() { loop.Advance(20000); }
    // Command frames (00 A5 code argument) received, as "code:argument".
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const auto& frame : pedals->ReceivedFrames())
            if (frame.size() > 3 && frame[1] == CommandMarker)
                commands.push_back(std::to_string(frame[2]) + ":" + std::to_string(frame[3]));
        return commands;
    }
    // Only the structures marked in held are compared, but the present set must equal held
    // exactly, so a backup holding extra structures fails too.
    void ExpectHolds(const TBackup& backup, const std::array<TStructureBytes, StructureCount>& state,
                     std::bitset<StructureCount> held) {
        ASSERT_TRUE(backup.usable) << backup.problem;
        EXPECT_EQ(backup.content.config.present, held);
        for (size_t i = 0; i < StructureCount; ++i) {
            if (held[i]) {
                EXPECT_EQ(backup.content.config.structures[i], state[i]) << StructureKinds()[i].key;
            }
        }
    }
};

// The axis is read before the operation opens and the log is cleared. No reads during the write
// show that the keeper backs up what was already read. Three frames with two commands means one
// frame is the structure itself. The backup holds Global and the left brake.
TEST_F(BackupKeeperTest, AnAxisWriteKeepsTheValuesReadWhenItsDialogOpenedAndSendsNoMoreFrames) {
    const auto before = HeldAll();
    axes.ReadAxis(stAxisLeftBrake);
    axes.cdsNStruct.StartEdit();
    axes.DeadZoneLow.SetInteger(99);
    pedals->ClearLog();
    {
        const TBackupKeeper::TOperation operation(&keeper, TBackupReason::AxisDialog);
        axes.WriteAxis(1);
    }
    EXPECT_EQ(pedals->ReadCount(), 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"17:17", "0:0"}));
    EXPECT_EQ(pedals->ReceivedFrames().size(), 3u);
    EXPECT_EQ(Held(siLeftBrake)[DeadZoneLowByte], 99);
    const std::vector<TBackup> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].content.reason, "axis-dialog");
    ExpectHolds(backups[0], before, std::bitset<StructureCount>().set(siGlobal).set(siLeftBrake));
    EXPECT_TRUE(keeper.TakeProblem().empty());
}

// Settle lets the previous path's reboot and refresh finish before the next snapshot. Each path
// must add exactly one backup, whose Global matches what was held before it.
TEST_F(BackupKeeperTest, EachWritePathLeavesOneBackupOfWhatItReplaced) {
    const struct {
        const char* name;
        TBackupReason reason;
        std::function<void()> write;
    } paths[] = {
        {"global", TBackupReason::Global, [this] {
             link.global.cdsGlobal.StartEdit();
             link.global.DevConf_MF.SetBoolean(!link.global.DevConf_MF.AsBoolean());
             link.global.WriteGlobal();
         }},
        {"engineering", TBackupReason::Engineering, [this] {
             // After reading all three axes, the current row is the right brake's. WriteAxis is
             // therefore given that row's N, so the bytes go out under their own axis.
             for (uint8_t id : {stAxisRudder, stAxisLeftBrake, stAxisRightBrake}) axes.ReadAxis(id);
             axes.cdsNStruct.StartEdit();
             axes.DeadZoneLow.SetInteger(axes.DeadZoneLow.AsInteger() + 1);
             axes.WriteAxis(uint8_t(axes.N.AsInteger()));
         }},
    };
    size_t expected = 0;
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        Settle();
        const auto before = HeldAll();
        {
            const TBackupKeeper::TOperation operation(&keeper, path.reason);
            path.write();
        }
        ASSERT_EQ(Backups().size(), ++expected);
        EXPECT_EQ(Backups().front().content.reason, ReasonKey(path.reason));
        EXPECT_EQ(Backups().front().content.config.structures[siGlobal], before[siGlobal]);
        EXPECT_NE(HeldAll(), before) << "the write went out";
    }
}

// Rudder and right brake change in one Apply, inside a single operation, and leave one backup
// holding all four structures.
TEST_F(BackupKeeperTest, AnApplyIsOneOperationWithOneBackupOfAllFour) {
    const auto before = HeldAll();
    TPedalConfig file;
    file.structures = before;
    file.structures[siRudder][DeadZoneLowByte] = 70;
    file.structures[siRightBrake][DeadZoneLowByte] = 71;
    TApplyReport report;
    {
        const TBackupKeeper::TOperation operation(&keeper, TBackupReason::PedalctlApply);
        report = applier.Apply(file, {}, false);
    }
    ASSERT_TRUE(report.Succeeded()) << report.failureText;
    EXPECT_EQ(pedals->Reboots(), 2);
    const std::vector<TBackup> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].content.reason, "pedalctl-apply");
    ExpectHolds(backups[0], before, std::bitset<StructureCount>().set());

    // Applied again, nothing changes and nothing is written: no backup either.
    {
        const TBackupKeeper::TOperation operation(&keeper, TBackupReason::PedalctlApply);
        applier.Apply(file, {}, false);
    }
    EXPECT_EQ(Backups().size(), 1u);
}

// Each round reads the rudder and writes it back unchanged, each inside its own operation. The
// select-write command goes out twice, but the second backup would equal the first, so only one is
// kept.
TEST_F(BackupKeeperTest, AnUnchangedConfigurationIsNotBackedUpTwice) {
    for (int i = 0; i < 2; ++i) {
        Settle();
        axes.ReadAxis(stAxisRudder);
        const TBackupKeeper::TOperation operation(&keeper, TBackupReason::AxisDialog);
        axes.WriteAxis(0);   // writes back what was read
    }
    const std::vector<uint8_t> codes = pedals->CommandCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cmdSelectWrite), 2);
    EXPECT_EQ(Backups().size(), 1u);
}

// The right brake was read since the refresh. The two reads after Yes fetch the structures not yet
// read, before the reset frame, so the backup still holds all four.
TEST_F(BackupKeeperTest, FactoryResetReadsWhatWasNotReadAfterYesAndBeforeItsFrame) {
    const auto before = HeldAll();
    axes.ReadAxis(stAxisRightBrake);   // read since the refresh: not read again
    pedals->ClearLog();
    messages.answerYes = true;
    link.connection->BitBtn2Click();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"16:16", "16:17", "1:0"}));
    EXPECT_EQ(pedals->ReadCount(), 2);
    EXPECT_EQ(pedals->FactoryResets(), 1);
    const std::vector<TBackup> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].content.reason, "factory-reset");
    ExpectHolds(backups[0], before, std::bitset<StructureCount>().set());
}

// Answering No sends nothing, reads nothing and keeps nothing.
TEST_F(BackupKeeperTest, FactoryResetAnsweredNoReadsNothingAndKeepsNothing) {
    messages.answerYes = false;
    link.connection->BitBtn2Click();
    EXPECT_TRUE(pedals->ReceivedFrames().empty());
    EXPECT_EQ(pedals->ReadCount(), 0);
    EXPECT_TRUE(Backups().empty());
}

// The short declared length only takes effect when the device is unplugged and plugged again.
// Every read then fails, so only the reset frame goes out, no backup is stored, and the keeper
// records a problem.
TEST_F(BackupKeeperTest, ReadsThatFailLeaveTheResetAsItWasAndTheBackupHoldsWhatWasRead) {
    // A feature report too short for a structure: nothing reads whole, nothing to keep.
    pedals->SetDeclaredFeatureLength(8);
    platform.Unplug(*pedals);
    loop.RunPending();
    platform.Plug(pedals);
    loop.RunPending();
    ASSERT_EQ(link.channel.FeatureReportLength(), 8);
    pedals->ClearLog();
    messages.answerYes = true;
    link.connection->BitBtn2Click();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1:0"}));
    EXPECT_EQ(pedals->FactoryResets(), 1);
    EXPECT_TRUE(Backups().empty());
    EXPECT_NE(keeper.TakeProblem().find("не сохранена"), std::string::npos);
}

// A file occupies the backup folder's path, so the folder cannot be created. The reset still goes
// out. OnProblem hears the problem once, and TakeProblem hands it over once and then returns
// empty.
TEST_F(BackupKeeperTest, AnUnwritableFolderLetsTheWriteGoAheadAndSaysSo) {
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file, not a folder";
    std::vector<std::string> told;
    keeper.OnProblem = [&](const std::string& problem) { told.push_back(problem); };
    messages.answerYes = true;
    link.connection->BitBtn2Click();
    EXPECT_EQ(pedals->FactoryResets(), 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Резервная копия прежних настроек педалей не сохранена: не удалось создать папку"),
              std::string::npos) << told[0];
    EXPECT_EQ(keeper.TakeProblem(), told[0]);
    EXPECT_TRUE(keeper.TakeProblem().empty());
    fs::remove(folder);
}

// Settle lets the pedals reboot after the reset before the factory values are read. CanRestore
// checks the backup against the unit identity taken from the current Global. The restore runs as
// its own operation, so the factory values it replaces become the newest backup.
TEST_F(BackupKeeperTest, FactoryResetThenRestoreBringsBackEveryStructure) {
    const auto tuned = HeldAll();
    messages.answerYes = true;
    link.connection->BitBtn2Click();
    Settle();
    ASSERT_NE(HeldAll(), tuned);
    std::array<TStructureBytes, StructureCount> now{};
    std::string error;
    ASSERT_TRUE(applier.ReadAll(now, error)) << error;
    const auto factory = now;
    const std::vector<TBackup> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    std::string why;
    ASSERT_TRUE(CanRestore(backups[0], UnitIdentityOf(now[siGlobal]), why)) << why;
    TApplyReport report;
    {
        const TBackupKeeper::TOperation operation(&keeper, TBackupReason::PedalctlApply);
        report = applier.Execute(RestorePlan(applier.Codec(), backups[0], now), false);
    }
    ASSERT_TRUE(report.Succeeded()) << report.failureText;
    ASSERT_TRUE(applier.ReadAll(now, error)) << error;
    EXPECT_EQ(now, tuned);
    // The restore replaced the factory values, and they are kept in turn.
    ASSERT_EQ(Backups().size(), 2u);
    ExpectHolds(Backups().front(), factory, std::bitset<StructureCount>().set());
}

// The table of every operation and its exact frames, with a backup keeper watching and every
// structure read beforehand: what reaches the pedals is the same.
TEST_F(BackupKeeperTest, EveryOperationSendsExactlyItsFramesWithTheKeeperWatching) {
    // ReadAll before each operation leaves the keeper nothing to read, so any extra frame or read
    // would come from the keeper itself. The final check shows the keeper took part at all.
    for (const test::TPedalOperation& operation : test::PedalOperations()) {
        SCOPED_TRACE(operation.name);
        Settle();
        std::array<TStructureBytes, StructureCount> all{};
        std::string error;
        ASSERT_TRUE(applier.ReadAll(all, error)) << error;
        pedals->ClearLog();
        operation.run(link.channel);
        EXPECT_EQ(pedals->ReceivedFrames(), operation.frames);
        EXPECT_EQ(pedals->ReadCount(), operation.reads);
    }
    EXPECT_FALSE(Backups().empty());
}

} // namespace
} // namespace qzr
