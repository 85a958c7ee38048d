#include <gtest/gtest.h>

#include <map>

#include "config/ApplyPlan.h"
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
    for (size_t i = 0; i < StructureCount; ++i)
        for (uint8_t& b : file.structures[i]) b = uint8_t(b ^ 0x01);
    for (size_t uid = 4; uid < 12; ++uid)   // the same unit: its words come from the file
        file.structures[siGlobal][uid] = pedals[siGlobal][uid];
    TApplyPlan plan = PlanApply(codec, pedals, file, {});
    EXPECT_TRUE(plan.sameUnit);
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
    EXPECT_EQ(changes["HID_Usage"], std::make_pair(std::string("186"), std::string("53")));
    EXPECT_EQ(changes["HID_UsageCalc"].first, "Rudder");
    EXPECT_EQ(changes["HID_UsageCalc"].second, "Rz");
    EXPECT_EQ(changes["DeadZoneLowCalcPerc"], std::make_pair(std::string("1.5"), std::string("2.5")));
    EXPECT_EQ(changes.count("DeadZoneHigh"), 0u);
}

} // namespace
} // namespace qzr
