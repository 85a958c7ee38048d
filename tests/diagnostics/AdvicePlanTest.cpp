// Advice becomes changes to the pedals only where it asks for more than they hold, and touches
// nothing else.
#include <gtest/gtest.h>

#include "diagnostics/AdvicePlan.h"
#include "hid/sim/EmulatedPedals.h"

namespace qzr::diag {
namespace {

// Reads each structure in the order of StructureKinds(), so index i of the array matches
// StructureKinds()[i] and the si… indices used below.
std::array<TStructureBytes, StructureCount> FactoryPedals() {
    sim::TEmulatedPedals pedals;
    std::array<TStructureBytes, StructureCount> structures{};
    for (size_t i = 0; i < StructureCount; ++i) {
        const auto& bytes = pedals.Structure(StructureKinds()[i].id);
        std::copy(bytes.begin(), bytes.end(), structures[i].begin());
    }
    return structures;
}

// An axis check on a 0..1023 axis whose advice asks for the given dead zones and filter, with no
// reasons; 0 asks for nothing.
TAxisCheck Advised(size_t axis, int low, int high, int filter) {
    TAxisCheck check;
    check.axis = {axis, 0, 1023};
    check.advice = {low, high, filter, {}};
    return check;
}

// Factory values: rudder DeadZoneLow 15, DeadZoneHigh 10, filter 2; brakes 20, 30, filter 1.
TEST(AdvicePlan, RaisesOnlyWhatTheAdviceExceedsAndNeverLowers) {
    TCheckReport rest, sweep;
    rest.axes = {Advised(paRudder, 4, 0, 0), Advised(paLeftBrake, 17, 0, 2), Advised(paRightBrake, 0, 0, 0)};
    sweep.mode = TCheckMode::Sweep;
    sweep.axes = {Advised(paRudder, 0, 5, 0), Advised(paLeftBrake, 0, 0, 0), Advised(paRightBrake, 0, 40, 0)};
    TStructureCodec codec;
    const auto pedals = FactoryPedals();

    // Rudder advice 4 and 5 is under its factory 15 and 10, and left-brake 17 is under 20, so only
    // the left-brake filter (2 over 1) and right-brake DeadZoneHigh (40 over 30) are kept.
    const std::vector<TAdvisedValue> values = AdvisedValues(codec, pedals, {&rest, &sweep});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "left-brake.CentCalibFiltr_Filter");
    EXPECT_EQ(values[0].value, 2);
    EXPECT_EQ(values[1].name, "right-brake.DeadZoneHigh");
    EXPECT_EQ(values[1].value, 40);

    const TApplyPlan plan = AdvicePlan(codec, pedals, {&rest, &sweep});
    EXPECT_FALSE(plan.structures[siGlobal].Changes());
    EXPECT_FALSE(plan.structures[siRudder].Changes());
    // CentCalibFiltr is structure byte 5, DeadZoneHigh byte 9; the rest is as the pedals hold it.
    EXPECT_EQ(plan.structures[siLeftBrake].written, std::bitset<StructureSize>().set(5));
    // The expected 0x90 is filter 2 shifted into bits 3..5 (0x10) over the byte's other bit 0x80,
    // which the plan keeps.
    EXPECT_EQ(plan.structures[siLeftBrake].target[5], (0x80 | (2 << 3)));
    EXPECT_EQ(plan.structures[siRightBrake].written, std::bitset<StructureSize>().set(9));
    EXPECT_EQ(plan.structures[siRightBrake].target[9], 40);
    // Every byte the plan does not mark as written must equal the pedals' own byte.
    for (size_t i = 0; i < StructureCount; ++i)
        for (size_t b = 0; b < StructureSize; ++b)
            if (!plan.structures[i].written.test(b)) {
                EXPECT_EQ(plan.structures[i].target[b], pedals[i][b]) << i << ":" << b;
            }
}

TEST(AdvicePlan, QuietAxesChangeNothing) {
    TCheckReport rest;
    rest.axes = {Advised(paRudder, 0, 0, 0), Advised(paLeftBrake, 0, 0, 0)};
    TStructureCodec codec;
    // All-zero advice exceeds nothing, so no structure changes.
    EXPECT_FALSE(AdvicePlan(codec, FactoryPedals(), {&rest}).Changes());
}

} // namespace
} // namespace qzr::diag
