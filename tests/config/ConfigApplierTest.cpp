/*
 * Drives TConfigApplier against emulated pedals on a virtual clock. The simulated platform carries
 * frames to TEmulatedPedals and TPedalLink keeps the connection. The applier reads all four
 * structures, plans, and writes each changed one with a select-write frame, a structure frame and
 * a reboot frame, then waits for the pedals to return and reads them back. Tests check the frames
 * the emulator received, the bytes it holds afterwards, each structure's outcome, the failure and
 * the virtual time spent. OnProgress callbacks let a test act at a chosen stage, for example to
 * arm a fault or request a stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigApplier.h"
#include "config/ConfigFile.h"
#include "hid/sim/SimulatedPlatform.h"
#include "link/PedalLink.h"
#include "tests/support/FakeServices.h"
#include "tests/support/VirtualLoop.h"
#include "tests/support/WriteFaults.h"

namespace qzr {
namespace {

using sim::TEmulatedPedals;
using sim::TSimulatedPlatform;
using O = TStructureOutcome;
using TOutcomes = std::array<TStructureOutcome, StructureCount>;

// Axis bytes: DeadZoneLow and DeadZoneHigh (offsets 8, 9), the filter degree in CentCalibFiltr
// (bits 3 to 5 of offset 5), the LED zone flag in AUX (bit 1 of offset 6), Bias (14, 15).
void Tune(TStructureBytes& axis, uint8_t low, uint8_t high) {
    // Example for the filter byte: a factory 148 (0x94) has bits 3 to 5 cleared, giving 0x84, then
    // gains 5 << 3 = 0x28, giving 172. The XOR toggles the LED flag, so that byte always differs
    // from the pedals' value.
    axis[8] = low;
    axis[9] = high;
    axis[5] = uint8_t((axis[5] & ~0x38) | (5 << 3));
    axis[6] ^= 0x02;
}

// The virtual pedals on virtual time, reached as the windows reach them.
class ConfigApplierTest : public ::testing::Test {
protected:
    // Members are built in declaration order. The platform needs the loop, the pedals need the
    // platform, the link needs both, and the applier needs the link's connection and channel.
    // Reordering them would hand out objects not yet built.
    test::TVirtualLoop loop;
    test::TRecordingMessages messages;
    TSimulatedPlatform platform{loop};
    // The pedals plug in with serial 0x04D2, which messages print as 1234.
    std::shared_ptr<TEmulatedPedals> pedals = platform.PlugPedals(0x04D2);
    TPedalLink link{platform, loop, messages, loop, loop};
    TConfigApplier applier{*link.connection, link.channel, loop, loop};

    void SetUp() override {
        // Running pending work lets the link find and open the pedals before a test starts. The
        // log is then cleared, so counts start from each test's own traffic.
        loop.RunPending();
        ASSERT_NE(link.connection->Device(), nullptr);
        pedals->ClearLog();
    }

    TPedalConfig Read() {
        TPedalConfig config;
        std::string error;
        // On a failed read, the error is recorded but the partly filled config is still returned.
        EXPECT_TRUE(applier.ReadConfig(config, error)) << error;
        return config;
    }
    TStructureBytes Held(size_t index) const {
        const auto bytes = pedals->Structure(StructureKinds()[index].id);
        TStructureBytes result;
        std::copy(bytes.begin(), bytes.end(), result.begin());
        return result;
    }
    void Hold(size_t index, const TStructureBytes& bytes) {
        TEmulatedPedals::TStructure s;
        std::copy(bytes.begin(), bytes.end(), s.begin());
        pedals->SetStructure(StructureKinds()[index].id, s);
    }
    // Structure ids of the select-write frames sent, in order.
    std::vector<uint8_t> Writes() const {
        // Picks out select-write command frames by their marker and code, and returns their
        // structure ids in order. The size check skips frames too short to carry an id.
        std::vector<uint8_t> ids;
        for (const auto& frame : pedals->ReceivedFrames())
            if (frame.size() > 3 && frame[1] == CommandMarker && frame[2] == cmdSelectWrite) ids.push_back(frame[3]);
        return ids;
    }
    TApplyReport Apply(const TPedalConfig& file, TApplyOptions options = {}, bool dryRun = false) {
        // The log is cleared before each apply, so Writes and ReceivedFrames see only that apply's
        // frames.
        pedals->ClearLog();
        return applier.Apply(file, options, dryRun);
    }
};

TEST_F(ConfigApplierTest, SaveResetApplyRestoresEveryStructure) {
    TStructureBytes global = Held(siGlobal);
    global[15] = 0x15;   // DevConf: another calibration mode, no majority filter
    Hold(siGlobal, global);
    // Each axis is tuned with values offset by its index, so no two axes hold the same bytes.
    for (size_t axis = siRudder; axis <= siRightBrake; ++axis) {
        TStructureBytes bytes = Held(axis);
        Tune(bytes, uint8_t(40 + axis), uint8_t(60 + axis));
        Hold(axis, bytes);
    }
    const TPedalConfig saved = Read();
    // The factory-reset button asks for confirmation, and answering yes lets the reset go through.
    messages.answerYes = true;
    link.connection->BitBtn2Click();
    ASSERT_EQ(pedals->FactoryResets(), 1);

    const uint64_t start = loop.nowMs;
    const TApplyReport report = Apply(saved);
    EXPECT_TRUE(report.Succeeded()) << report.failureText;
    EXPECT_EQ(report.outcomes, (TOutcomes{O::Verified, O::Verified, O::Verified, O::Verified}));
    // Structures are written in order Global, rudder, left brake, right brake, with ids 0x00 and
    // 0x10 to 0x12.
    EXPECT_EQ(Writes(), (std::vector<uint8_t>{0x00, 0x10, 0x11, 0x12}));
    EXPECT_EQ(pedals->Reboots(), 4);
    for (size_t i = 0; i < StructureCount; ++i) {
        SCOPED_TRACE(StructureKinds()[i].key);
        TStructureBytes held = Held(i), meant = saved.structures[i];
        if (i == siGlobal) held[0] = held[1] = meant[0] = meant[1] = 0;   // the controller's checksum
        EXPECT_EQ(held, meant);
    }
    // Each of the four writes waits 1000 ms plus the platform's reboot delay. The 100 ms upper
    // margin shows the applier goes on as soon as the pedals are back.
    EXPECT_GE(loop.nowMs - start, 4 * (1000 + platform.rebootDelayMs)) << "each write waits for its reboot";
    EXPECT_LT(loop.nowMs - start, 4 * (1000 + platform.rebootDelayMs) + 100) << "and no longer";
    EXPECT_NE(link.connection->Device(), nullptr);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfigApplierTest, OnlyChangedStructuresAreWrittenEachWithItsFrames) {
    TPedalConfig file = Read();
    Tune(file.structures[siLeftBrake], 33, 44);
    const TApplyReport report = Apply(file);
    ASSERT_TRUE(report.Succeeded()) << report.failureText;
    EXPECT_EQ(report.outcomes, (TOutcomes{O::Unchanged, O::Unchanged, O::Verified, O::Unchanged}));
    // The expected select-write frame is a 17-byte report with the marker at 1, the code at 2, the
    // left brake's id 0x11 at 3, and zeros elsewhere.
    TReportBuffer expected(17);
    expected[1] = CommandMarker;
    expected[2] = cmdSelectWrite;
    expected[3] = 0x11;
    const auto frames = pedals->ReceivedFrames();
    const auto selectWrite = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
        return f[1] == CommandMarker && f[2] == cmdSelectWrite;
    });
    ASSERT_NE(selectWrite, frames.end());
    EXPECT_EQ(*selectWrite, std::vector<uint8_t>(expected.data(), expected.data() + 17));
    // The frame after the select-write carries the structure: a zero at index 0, then the
    // structure's bytes. The frame after that is the reboot command.
    const std::vector<uint8_t>& structure = *(selectWrite + 1);
    EXPECT_EQ(structure[0], 0);
    EXPECT_TRUE(std::equal(structure.begin() + 1, structure.end(), file.structures[siLeftBrake].begin()));
    EXPECT_EQ((*(selectWrite + 2))[2], cmdReboot);
    const std::vector<std::string> names = [&] {
        std::vector<std::string> n;
        for (const TFieldChange& c : report.plan.structures[siLeftBrake].changes) n.push_back(c.name);
        return n;
    }();
    // The change list holds raw fields and derived ones, such as DeadZoneLowCalcPerc and
    // CentCalibFiltr_Filter.
    for (const char* name : {"DeadZoneLow", "DeadZoneLowCalcPerc", "DeadZoneHigh", "CentCalibFiltr_Filter", "AUX_LedOn"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// Codes the windows cannot enter (calibration mode 3, usage page 5) are restored as saved.
TEST_F(ConfigApplierTest, BytesAreWrittenAsTheFileHoldsThem) {
    TPedalConfig file = Read();
    // OR 0x06 sets bits 1 and 2 of DevConf, and the rudder's byte 2 gets 5 in its low three bits.
    // Both must be written as they stand and read back unchanged.
    file.structures[siGlobal][15] = uint8_t(file.structures[siGlobal][15] | 0x06);
    file.structures[siRudder][2] = uint8_t((file.structures[siRudder][2] & ~0x07) | 0x05);
    const TApplyReport report = Apply(file);
    ASSERT_TRUE(report.Succeeded()) << report.failureText;
    EXPECT_EQ(report.outcomes, (TOutcomes{O::Verified, O::Verified, O::Unchanged, O::Unchanged}));
    EXPECT_EQ(Held(siGlobal)[15], file.structures[siGlobal][15]);
    EXPECT_EQ(Held(siRudder)[2], file.structures[siRudder][2]);
    const auto frames = pedals->ReceivedFrames();
    const auto global = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
        return f[1] == CommandMarker && f[2] == cmdSelectWrite && f[3] == stGlobal;
    });
    ASSERT_NE(global, frames.end());
    // Frame bytes 1 and 2 are structure offsets 0 and 1, which hold the checksum.
    EXPECT_EQ((global + 1)->at(1), 0);
    EXPECT_EQ((global + 1)->at(2), 0) << "the checksum goes out as zero";
}

TEST_F(ConfigApplierTest, NothingToChangeSendsOnlyReads) {
    const TApplyReport report = Apply(Read());
    EXPECT_TRUE(report.Succeeded());
    EXPECT_FALSE(report.plan.Changes());
    EXPECT_TRUE(Writes().empty());
    // When the file equals the pedals, there is one read per structure and no write.
    EXPECT_EQ(pedals->ReadCount(), 4);
}

TEST_F(ConfigApplierTest, DryRunReportsAndSendsNoWrite) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    // Flipping bit 4 of DevConf makes Global differ as well.
    file.structures[siGlobal][15] ^= 0x10;
    const TApplyReport report = Apply(file, {}, true);
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(report.outcomes, (TOutcomes{O::WouldWrite, O::WouldWrite, O::Unchanged, O::Unchanged}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(pedals->Reboots(), 0);
    // A dry run sends only the four select-read commands: no write and no reboot.
    EXPECT_EQ(pedals->CommandCodes(), (std::vector<uint8_t>(4, cmdSelectRead)));
}

TEST_F(ConfigApplierTest, OnlyTheStructuresAskedFor) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siRightBrake], 50, 50);
    TApplyOptions options;
    // only is a bitset of structures. Set to the right brake alone, it makes the rudder's change
    // NotSelected, so only id 0x12 is written.
    options.only.reset().set(siRightBrake);
    const TApplyReport report = Apply(file, options);
    EXPECT_EQ(report.outcomes, (TOutcomes{O::NotSelected, O::NotSelected, O::NotSelected, O::Verified}));
    EXPECT_EQ(Writes(), std::vector<uint8_t>{0x12});
}

TEST_F(ConfigApplierTest, AnotherUnitsWordsAreKeptUnlessAskedFor) {
    TPedalConfig file = Read();
    file.structures[siGlobal][4] = 0x99;   // UID_SerN: another unit
    file.structures[siGlobal][13] = 0x40;  // Power differs too
    file.structures[siRudder][14] = 0x77;  // Bias of that unit
    file.structures[siRudder][8] = 25;     // and a dead zone

    // By default another unit's words are kept. The dead zone is written but Bias stays. Global's
    // differing UID_SerN and Power are only shown, so Global counts as unchanged.
    const TApplyReport kept = Apply(file);
    ASSERT_TRUE(kept.Succeeded()) << kept.failureText;
    EXPECT_FALSE(kept.plan.sameUnit);
    EXPECT_FALSE(kept.plan.unitWordsTaken);
    EXPECT_EQ(Held(siRudder)[8], 25);
    EXPECT_EQ(Held(siRudder)[14], 0x00) << "Bias stays the pedals' own";
    const auto& rudderKept = kept.plan.structures[siRudder].kept;
    ASSERT_EQ(rudderKept.size(), 1u);
    EXPECT_EQ(rudderKept[0].name, "Bias");
    EXPECT_TRUE(rudderKept[0].unitWord);
    // Bias is a two-byte word. The file's byte 14 is 0x77 and its byte 15 came from the read as
    // 0x08, giving 0x0877.
    EXPECT_EQ(rudderKept[0].fileValue, 0x0877);
    const auto& globalKept = kept.plan.structures[siGlobal].kept;
    EXPECT_EQ(globalKept.size(), 2u) << "UID_SerN and Power, shown, never written";
    EXPECT_EQ(kept.outcomes[siGlobal], O::Unchanged);

    TApplyOptions take;
    take.takeUnitWords = true;
    // With takeUnitWords, Bias is written, yet only the rudder goes out. Global's byte 4 keeps
    // 0xD2, the low byte of the plugged-in 0x04D2.
    const TApplyReport taken = Apply(file, take);
    ASSERT_TRUE(taken.Succeeded()) << taken.failureText;
    EXPECT_EQ(Held(siRudder)[14], 0x77);
    EXPECT_EQ(Writes(), std::vector<uint8_t>{0x10});
    EXPECT_EQ(Held(siGlobal)[4], 0xD2) << "the identity is never written";
}

TEST_F(ConfigApplierTest, PedalsThatStayAwayEndTheApply) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siLeftBrake], 50, 50);
    // After their first reboot, the emulated pedals never reappear.
    pedals->stayAwayAfterReboot = true;
    const uint64_t start = loop.nowMs;
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::NotBack);
    EXPECT_EQ(report.failureText, "Педали не вернулись за 15 с после записи структуры «Руль» (rudder).");
    // The rudder is written but unverified, and the left brake is never written. Global and the
    // right brake had nothing to write.
    EXPECT_EQ(report.outcomes, (TOutcomes{O::Unchanged, O::WrittenUnverified, O::NotWritten, O::Unchanged}));
    EXPECT_EQ(Writes(), std::vector<uint8_t>{0x10});
    // The apply ends no sooner than RebootTimeoutMs and within 1100 ms past it. The waits bound
    // checks that the loop is not polled in many short steps.
    EXPECT_GE(loop.nowMs - start, TConfigApplier::RebootTimeoutMs);
    EXPECT_LT(loop.nowMs - start, TConfigApplier::RebootTimeoutMs + 1100);
    EXPECT_LT(loop.waits, 20) << "the wait sleeps in the pump, it does not spin";
}

TEST_F(ConfigApplierTest, AnotherUnitComingBackStopsTheApply) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siRightBrake], 50, 50);
    // The serial 0x0777 (1911) comes back instead of 0x04D2 (1234).
    pedals->serialNumberAfterReboot = 0x0777;
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::OtherUnit);
    EXPECT_NE(report.failureText.find("вернулись другие педали (серийный номер 1911 вместо 1234)"),
              std::string::npos) << report.failureText;
    // The right brake is NotWritten because the apply stopped before reaching it. The left brake
    // had no change.
    EXPECT_EQ(report.outcomes, (TOutcomes{O::Unchanged, O::WrittenUnverified, O::Unchanged, O::NotWritten}));
    EXPECT_EQ(Writes(), std::vector<uint8_t>{0x10});
}

TEST_F(ConfigApplierTest, ReadBackDifferentNamesTheFields) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 60);
    // A controller that keeps its old dead zones whatever it is sent.
    const TStructureBytes before = Held(siRudder);
    // Runs after each structure store and puts the old dead zones back, so the read-back differs
    // from what was sent.
    pedals->OnStructuresChanged = [&] {
        TStructureBytes bytes = Held(siRudder);
        bytes[8] = before[8];
        bytes[9] = before[9];
        Hold(siRudder, bytes);
    };
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::ReadBackDifferent);
    EXPECT_EQ(report.outcomes[siRudder], O::ReadBackDifferent);
    std::vector<std::string> names;
    for (const TFieldChange& c : report.mismatches[siRudder]) names.push_back(c.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "DeadZoneLow"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "DeadZoneHigh"), names.end());
    // Only written fields are compared, so Len, which was not among them, never shows as a
    // mismatch.
    EXPECT_EQ(std::find(names.begin(), names.end(), "Len"), names.end()) << "only what was written counts";
}

TEST_F(ConfigApplierTest, WithoutPedalsNothingIsSent) {
    // Unplugging and then running pending work lets the link see the pedals gone before the apply
    // starts.
    platform.Unplug(*pedals);
    loop.RunPending();
    TPedalConfig file;
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::NoPedals);
    EXPECT_EQ(report.failureText, "Контроллер не найден");
    EXPECT_TRUE(pedals->Log().empty());
}

TEST_F(ConfigApplierTest, ProgressNamesEachStructureAndItsReboot) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siRightBrake], 50, 50);
    std::vector<std::string> steps;
    // Records each progress call as stage:structure:written/toWrite. By ProgressText's counting,
    // stage-1 entries carry the count before a write and stage-2 entries the count after it: the
    // rudder (1) first, then the right brake (3).
    applier.OnProgress = [&](const TApplyProgress& p) {
        steps.push_back(std::to_string(int(p.stage)) + ":" + std::to_string(p.structure) + ":" +
                        std::to_string(p.written) + "/" + std::to_string(p.toWrite));
    };
    Apply(file);
    EXPECT_EQ(steps, (std::vector<std::string>{"0:0:0/0", "1:1:0/2", "2:1:1/2", "1:3:1/2", "2:3:2/2", "3:0:2/2"}));
}

TEST_F(ConfigApplierTest, StopRequestedFinishesTheStructureBeingWritten) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siLeftBrake], 50, 50);
    applier.OnProgress = [&](const TApplyProgress& p) {
        // The stop is asked for while the rudder's reboot is awaited. That wait still completes,
        // and the left brake is never written.
        if (p.stage == TApplyStage::WaitingForReboot) applier.RequestStop();
    };
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::Stopped);
    EXPECT_EQ(Writes(), std::vector<uint8_t>{0x10});
    EXPECT_EQ(pedals->Reboots(), 1);
    EXPECT_NE(link.connection->Device(), nullptr) << "the written structure's reboot was waited for";
}

// A frame fault on the first of two structures: what follows, what the controller holds, what
// the report says. Nothing is sent after a failed frame, no 15 s wait follows a failed reboot
// command, and each outcome follows what got through.
TEST_F(ConfigApplierTest, AFailedFrameStopsTheApplyWithAnOutcomeThatFollowsWhatHappened) {
    const TPedalConfig original = Read();
    TPedalConfig file = original;
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siLeftBrake], 50, 50);
    // The rudder as held before any write, and as the file would write it. ExpectedHeld chooses
    // between them for each fault.
    const TEmulatedPedals::TStructure before = pedals->Structure(stAxisRudder);
    TEmulatedPedals::TStructure written;
    std::copy(file.structures[siRudder].begin(), file.structures[siRudder].end(), written.begin());
    for (const test::TWriteFault& fault : test::WriteFaults()) {
        SCOPED_TRACE(fault.name);
        // Each fault starts from the original bytes, so one fault's effects do not carry into the
        // next.
        Hold(siRudder, original.structures[siRudder]);
        Hold(siLeftBrake, original.structures[siLeftBrake]);
        size_t logFrom = 0;
        // The fault is armed just as the rudder's write begins. The log position is noted then, so
        // only frames from that write are counted.
        applier.OnProgress = [&](const TApplyProgress& p) {
            if (p.stage == TApplyStage::Writing && p.structure == siRudder) {
                logFrom = pedals->Log().size();
                test::ArmWriteFault(*pedals, fault);
            }
        };
        const uint64_t start = loop.nowMs;
        const TApplyReport report = Apply(file);
        EXPECT_EQ(pedals->Structure(stAxisRudder), test::ExpectedHeld(fault, before, written));
        if (fault.result == TWriteResult::Done) {
            EXPECT_TRUE(report.Succeeded()) << report.failureText;
            EXPECT_EQ(report.outcomes, (TOutcomes{O::Unchanged, O::Verified, O::Verified, O::Unchanged}));
        } else {
            EXPECT_EQ(test::FramesTakenSince(*pedals, logFrom), fault.framesTaken) << "nothing after the failed frame";
            // The outcome follows the step that failed. A failed select leaves the rudder not
            // written, and a failed structure frame may have damaged it. A failure after that
            // leaves it written but unverified.
            const O rudder = fault.step == test::TWriteStep::Select      ? O::NotWritten
                             : fault.step == test::TWriteStep::Structure ? O::PossiblyDamaged
                                                                         : O::WrittenUnverified;
            EXPECT_EQ(report.outcomes, (TOutcomes{O::Unchanged, rudder, O::NotWritten, O::Unchanged}));
            // Only a failed reboot command gives RebootFailed. Every earlier step gives
            // WriteFailed.
            EXPECT_EQ(report.failure, fault.step == test::TWriteStep::Reboot ? TApplyFailure::RebootFailed
                                                                             : TApplyFailure::WriteFailed);
            EXPECT_NE(report.failureText.find("«Руль» (rudder)"), std::string::npos) << report.failureText;
            EXPECT_NE(report.failureText.find("Отключите педали от USB и подключите их снова"), std::string::npos);
            EXPECT_LT(loop.nowMs - start, 1100u) << "said at once, not after the 15 s wait";
        }
        EXPECT_TRUE(messages.shown.empty()) << "the report tells it, no message box";
        // Between faults, the callback is removed, time passes and the pedals are replugged, so
        // the next fault starts from a fresh connection.
        applier.OnProgress = nullptr;
        loop.Advance(1000);
        platform.Unplug(*pedals);
        platform.Plug(pedals);
        loop.RunPending();
        ASSERT_NE(link.connection->Device(), nullptr);
    }
}

// The wait after the reboot command waits for the reboot it caused, whatever the pedals did
// before it and whatever instance key they come back under.
TEST_F(ConfigApplierTest, PedalsDroppingOutBeforeTheRebootCommandAreWaitedForAfterIt) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    applier.OnProgress = [&](const TApplyProgress& p) {
        if (p.stage != TApplyStage::Writing) return;
        // At each write, the pedals are scheduled to drop out 200 ms later and come back at 500
        // ms.
        loop.PostDelayed(200, [this] { platform.Unplug(*pedals); });
        loop.PostDelayed(500, [this] { platform.Plug(pedals); });
    };
    const uint64_t start = loop.nowMs;
    const TApplyReport report = Apply(file);
    EXPECT_TRUE(report.Succeeded()) << report.failureText;
    EXPECT_EQ(report.outcomes[siRudder], O::Verified);
    EXPECT_EQ(pedals->Reboots(), 1) << "the reboot command reached the pedals back from the drop-out";
    // The wait lasted at least a full reboot, not only until the early return at 500 ms.
    EXPECT_GE(loop.nowMs - start, 1000 + platform.rebootDelayMs) << "the reboot was waited for";
}

TEST_F(ConfigApplierTest, PedalsBackUnderTheSameInstanceKeyEndTheWait) {
    // With keepInstanceKeys, the pedals come back under the same device instance key. Each wait
    // must still end on their return, well short of the timeout.
    platform.keepInstanceKeys = true;
    const std::string key = link.connection->Device()->PnPInfo().DeviceInstance;
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    Tune(file.structures[siRightBrake], 50, 50);
    const uint64_t start = loop.nowMs;
    const TApplyReport report = Apply(file);
    EXPECT_TRUE(report.Succeeded()) << report.failureText;
    EXPECT_EQ(report.outcomes, (TOutcomes{O::Unchanged, O::Verified, O::Unchanged, O::Verified}));
    EXPECT_EQ(link.connection->Device()->PnPInfo().DeviceInstance, key);
    EXPECT_LT(loop.nowMs - start, 2 * (1000 + platform.rebootDelayMs) + 100) << "no timeout";
}

TEST_F(ConfigApplierTest, ARebootThatNeverComesEndsWithTheTimeout) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    // The controller takes the reboot command but does not reboot, and stays.
    applier.OnProgress = [&](const TApplyProgress& p) {
        // Arms a short transfer on one set (index 2) when the write begins. The result is
        // RebootFailed within 1100 ms, with no timeout wait.
        if (p.stage == TApplyStage::Writing) pedals->FaultOneSet(2, sim::TTransferFault::Short);
    };
    pedals->shortTransferBytes = 3;   // the code is cut off: taken as nothing
    const uint64_t start = loop.nowMs;
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::RebootFailed);
    EXPECT_LT(loop.nowMs - start, 1100u);

    // A reboot command that goes through but brings no reboot: the wait ends with its timeout.
    pedals->ClearLog();
    // OnBusDrop is cleared once writing starts, so the drop is never seen. The wait then runs its
    // whole timeout and ends NotBack.
    applier.OnProgress = [&](const TApplyProgress& p) {
        if (p.stage == TApplyStage::WaitingForReboot) return;
        if (p.stage == TApplyStage::Writing) pedals->OnBusDrop = nullptr;   // no host sees it go
    };
    // New dead zones make the rudder differ again after the first part.
    Tune(file.structures[siRudder], 51, 51);
    const uint64_t again = loop.nowMs;
    // Called directly, without the fixture's ClearLog. Only the failure and the elapsed time are
    // checked.
    const TApplyReport never = applier.Apply(file, {}, false);
    EXPECT_EQ(never.failure, TApplyFailure::NotBack) << never.failureText;
    EXPECT_GE(loop.nowMs - again, TConfigApplier::RebootTimeoutMs);
    EXPECT_LT(loop.nowMs - again, TConfigApplier::RebootTimeoutMs + 1100);
}

TEST_F(ConfigApplierTest, PedalsGoneBeforeTheSelectWriteAreNotWrittenAndSaidGone) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    applier.OnProgress = [&](const TApplyProgress& p) {
        if (p.stage == TApplyStage::Writing) platform.Unplug(*pedals);   // not yet announced
    };
    const TApplyReport report = Apply(file);
    EXPECT_EQ(report.failure, TApplyFailure::Disconnected);
    EXPECT_EQ(report.failureText, "Педали отключились до записи структуры «Руль» (rudder).");
    EXPECT_EQ(report.outcomes[siRudder], O::NotWritten) << "none of its frames reached the pedals";
    EXPECT_TRUE(Writes().empty());
}

TEST_F(ConfigApplierTest, AStopBeforeTheFirstWriteWritesNothingAndEndsWithTheApply) {
    TPedalConfig file = Read();
    Tune(file.structures[siRudder], 50, 50);
    // A stop asked for before Apply halts it before the first write. That apply uses up the
    // request, so the next apply runs normally.
    applier.RequestStop();
    const TApplyReport stopped = Apply(file);
    EXPECT_EQ(stopped.failure, TApplyFailure::Stopped);
    EXPECT_TRUE(Writes().empty());
    const TApplyReport next = Apply(file);
    EXPECT_TRUE(next.Succeeded()) << "the request ended with the apply it stopped";
}

// A backup read only Global and the rudder before its write, and holds zeros for the brakes;
// loaded as any file it brings back the rudder and leaves the brakes as the pedals hold them.
TEST_F(ConfigApplierTest, APartialBackupLoadedAsAFileWritesOnlyWhatItRead) {
    TPedalConfig backup = Read();
    backup.structures[siLeftBrake] = backup.structures[siRightBrake] = TStructureBytes{};
    backup.present.reset().set(siGlobal).set(siRudder);
    // The round trip through text shows that the present bits survive saving and loading.
    const TPedalConfig file = ConfigFromText(ConfigToText(backup));
    TStructureBytes rudder = Held(siRudder);
    // The pedals' rudder is changed, so the backup's rudder differs from it and has something to
    // write.
    Tune(rudder, 70, 80);
    Hold(siRudder, rudder);
    const TStructureBytes leftBrake = Held(siLeftBrake), rightBrake = Held(siRightBrake);

    // The dry run comes first and must write nothing, so the real apply still finds the rudder to
    // write.
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "apply");
        const TApplyReport report = Apply(file, {}, dryRun);
        ASSERT_TRUE(report.Succeeded()) << report.failureText;
        EXPECT_EQ(report.outcomes[siLeftBrake], O::Unchanged);
        EXPECT_EQ(report.outcomes[siRightBrake], O::Unchanged);
        EXPECT_EQ(report.outcomes[siRudder], dryRun ? O::WouldWrite : O::Verified);
        EXPECT_EQ(Writes(), dryRun ? std::vector<uint8_t>{} : std::vector<uint8_t>{0x10});
    }
    // There is one reboot in all, because the dry run caused none.
    EXPECT_EQ(pedals->Reboots(), 1);
    EXPECT_EQ(Held(siRudder), backup.structures[siRudder]);
    EXPECT_EQ(Held(siLeftBrake), leftBrake);
    EXPECT_EQ(Held(siRightBrake), rightBrake);
}

} // namespace
} // namespace qzr
