/*
 * Tests PlanApply, which takes the pedals' bytes, a file and options and works out, for each
 * structure, the target bytes, the written bitset, the kept members and the field changes. Each
 * test uses FactoryStructures as the pedals and edits a copy of them as the file. The written
 * bitset and the kept list decide what an apply sends, and Changes() tells whether anything
 * differs at all.
 */
#include <gtest/gtest.h>

#include <map>

#include "config/ApplyPlan.h"
#include "config/ChangeRows.h"
#include "tests/config/FactoryStructures.h"

namespace qzr {
namespace {

using test::FactoryStructures;

// What an apply takes from the file and what it keeps, member by member.
TEST(ApplyPlanTest, EachMemberPlaysItsPart) {
    TStructureCodec codec;
    const auto pedals = FactoryStructures();
    TPedalConfig file;
    file.structures = pedals;
    // Flipping the low bit of every byte makes each byte of the file differ from the pedals.
    for (size_t i = 0; i < StructureCount; ++i)
        for (uint8_t& b : file.structures[i]) b = uint8_t(b ^ 0x01);
    // Restoring Global bytes 4 to 11 gives the file the pedals' identity, so sameUnit holds.
    for (size_t uid = 4; uid < 12; ++uid)   // the same unit: its words come from the file
        file.structures[siGlobal][uid] = pedals[siGlobal][uid];
    TApplyPlan plan = PlanApply(codec, pedals, file, {});
    EXPECT_TRUE(plan.sameUnit);
    // Each case gives a structure, a byte offset, and whether the target byte comes from the file
    // and is marked written, or stays the pedals' own. Global keeps offsets 0, 2, 3 and 12 to 14
    // and takes 15. The rudder keeps 0 and 1.
    const struct {
        size_t structure;
        size_t offset;
        bool fromFile;
    } cases[] = {
        {siGlobal, 0, false},  {siGlobal, 2, false},  {siGlobal, 3, false},  {siGlobal, 12, false},
        {siGlobal, 13, false}, {siGlobal, 14, false}, {siGlobal, 15, true},  {siRudder, 0, false},
        {siRudder, 1, false},  {siRudder, 2, true},   {siRudder, 3, true},   {siRudder, 4, true},
        {siRudder, 5, true},   {siRudder, 6, true},   {siRudder, 7, true},   {siRudder, 8, true},
        {siRudder, 9, true},   {siRudder, 10, true},  {siRudder, 12, true},  {siRudder, 14, true},
        {siRightBrake, 1, false}, {siRightBrake, 15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.structure) + ":" + std::to_string(c.offset));
        const TStructurePlan& s = plan.structures[c.structure];
        // A target byte equals the file's byte exactly when it is written. Otherwise it must keep
        // the pedals' byte, despite the flip.
        EXPECT_EQ(s.target[c.offset], c.fromFile ? file.structures[c.structure][c.offset] : pedals[c.structure][c.offset]);
        EXPECT_EQ(s.written.test(c.offset), c.fromFile);
    }
    EXPECT_TRUE(plan.Changes());
}

TEST(ApplyPlanTest, ChecksumAndKeptMembersAreNoDifference) {
    TStructureCodec codec;
    const auto pedals = FactoryStructures();
    TPedalConfig file;
    file.structures = pedals;
    // CRC, Power and the rudder's Type all differ in the file, yet none of them counts as a
    // change. They land in the kept list in offset order.
    file.structures[siGlobal][0] = 0x00;   // CRC
    file.structures[siGlobal][13] = 0x10;  // Power
    file.structures[siRudder][1] = 7;      // Type
    const TApplyPlan plan = PlanApply(codec, pedals, file, {});
    EXPECT_FALSE(plan.Changes());
    ASSERT_EQ(plan.structures[siGlobal].kept.size(), 2u);
    EXPECT_EQ(plan.structures[siGlobal].kept[0].name, "CRC");
    EXPECT_EQ(plan.structures[siGlobal].kept[1].name, "Power");
    EXPECT_EQ(plan.structures[siRudder].kept.at(0).name, "Type");
}

TEST(ApplyPlanTest, ChangesAreShownAsTheWindowsShowThem) {
    TStructureCodec codec;
    const auto pedals = FactoryStructures();
    TPedalConfig file;
    file.structures = pedals;
    file.structures[siRudder][3] = 0x35;   // HID_Usage: Rz
    file.structures[siRudder][8] = 25;     // DeadZoneLow 1,5 % -> 2,5 %
    const TApplyPlan plan = PlanApply(codec, pedals, file, {});
    std::map<std::string, std::pair<std::string, std::string>> changes;
    for (const TFieldChange& c : plan.structures[siRudder].changes) changes[c.name] = {c.oldText, c.newText};
    // HID_Usage shows as a decimal byte, so 0x35 reads 53. DeadZoneLow is in tenths of a percent,
    // so 15 -> 25 reads 1.5 -> 2.5. Derived fields such as HID_UsageCalc appear as changes too.
    // DeadZoneHigh is untouched and gets no entry.
    EXPECT_EQ(changes["HID_Usage"], std::make_pair(std::string("186"), std::string("53")));
    EXPECT_EQ(changes["HID_UsageCalc"].first, "Rudder");
    EXPECT_EQ(changes["HID_UsageCalc"].second, "Rz");
    EXPECT_EQ(changes["DeadZoneLowCalcPerc"], std::make_pair(std::string("1.5"), std::string("2.5")));
    EXPECT_EQ(changes.count("DeadZoneHigh"), 0u);
}

// A backup's structures it did not read are zeros in its file: an axis switched off, no dead
// zones. Loaded as any file, they are neither written nor a difference, and say why.
TEST(ApplyPlanTest, StructuresTheFileLacksAreKeptWhole) {
    TStructureCodec codec;
    const auto pedals = FactoryStructures();
    TPedalConfig file;
    // Only Global and the rudder are copied. The brakes stay value-initialized zeros.
    file.structures[siGlobal] = pedals[siGlobal];
    file.structures[siRudder] = pedals[siRudder];
    file.structures[siRudder][8] = uint8_t(pedals[siRudder][8] + 5);   // DeadZoneLow
    file.present.reset().set(siGlobal).set(siRudder);
    // Both settings of takeUnitWords must keep absent structures whole. That means not inFile, no
    // change, nothing written, the pedals' bytes as target, and one kept row that gives the
    // reason.
    for (const bool takeUnitWords : {false, true}) {
        TApplyOptions options;
        options.takeUnitWords = takeUnitWords;
        const TApplyPlan plan = PlanApply(codec, pedals, file, options);
        EXPECT_TRUE(plan.structures[siRudder].Changes());
        for (const size_t absent : {siLeftBrake, siRightBrake}) {
            SCOPED_TRACE(absent);
            const TStructurePlan& s = plan.structures[absent];
            EXPECT_FALSE(s.inFile);
            EXPECT_FALSE(s.Changes());
            EXPECT_TRUE(s.written.none());
            EXPECT_EQ(s.target, pedals[absent]);
            const std::vector<TKeptRow> rows = KeptRows(s);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].reason, "не прочитана при резервном копировании");
        }
    }
    // With the rudder back to the pedals' bytes nothing is left to change, so the brakes' zeros do
    // not count.
    file.structures[siRudder] = pedals[siRudder];
    EXPECT_FALSE(PlanApply(codec, pedals, file, {}).Changes()) << "the zeros are no difference";
    // Once every structure is marked present, the same zero brake bytes become a difference.
    file.present.set();
    EXPECT_TRUE(PlanApply(codec, pedals, file, {}).structures[siLeftBrake].Changes())
        << "the same bytes in a whole file are";
}

} // namespace
} // namespace qzr
