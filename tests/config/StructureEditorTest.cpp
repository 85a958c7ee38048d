/*
 * Checks that TStructureEditor takes named entries as text over a copy of the factory structures.
 * Plan, built through a TStructureCodec, then carries the entered values in the right bits and
 * marks those bytes as written. Bytes and structures nobody entered stay as the pedals hold them.
 * A refused entry throws ERecordSetError and leaves the plan without changes.
 */
#include <gtest/gtest.h>

#include "config/StructureEditor.h"
#include "tests/config/FactoryStructures.h"

namespace qzr {
namespace {

using test::FactoryStructures;

// Entered values go through the change handlers: a flag lands in its byte, a code in its bits.
TEST(StructureEditorTest, EntriesRunTheRecordsChangeHandlers) {
    const auto pedals = FactoryStructures();
    TStructureEditor editor(pedals);
    editor.Enter("rudder.ConfUsage_Inverted", "true");
    editor.Enter("right-brake.CentCalibFiltr_Filter", "6");
    editor.Enter("global.DevConf_CalibrMode", "2");
    TStructureCodec codec;
    const TApplyPlan plan = editor.Plan(codec);
    // Inverted is the 0x20 bit of rudder byte 2; the expectation ORs it into the factory byte, so
    // the byte's other bits must survive.
    EXPECT_EQ(plan.structures[siRudder].target[2], pedals[siRudder][2] | 0x20);
    // The filter code takes bits 3..5 (mask 0x38): 6 << 3 = 0x30 replaces whatever three bits the
    // factory byte had there.
    EXPECT_EQ(plan.structures[siRightBrake].target[5], (pedals[siRightBrake][5] & ~0x38) | (6 << 3));
    // CalibrMode 2 lands in bits 1..2 (mask 0x06) as 2 << 1 = 0x04.
    EXPECT_EQ(plan.structures[siGlobal].target[15], (pedals[siGlobal][15] & ~0x06) | 0x04);
    EXPECT_EQ(plan.structures[siGlobal].target[0], pedals[siGlobal][0]) << "the checksum is not touched";
    EXPECT_FALSE(plan.structures[siLeftBrake].Changes());
    EXPECT_TRUE(plan.structures[siGlobal].written.test(15));
    EXPECT_FALSE(plan.structures[siGlobal].written.test(0));
}

// Each refused pair fails for its own reason: a value beyond its field's range, text that is no
// boolean or whole number ("maybe", "1,5"), an unknown field, a bare structure name, or an empty
// name.
TEST(StructureEditorTest, RefusedEntriesChangeNothing) {
    const auto pedals = FactoryStructures();
    TStructureEditor editor(pedals);
    const struct {
        const char* name;
        const char* text;
    } refused[] = {
        {"rudder.DeadZoneLow", "256"}, {"rudder.Precision_Axis", "32"}, {"global.DevConf_CalibrMode", "4"},
        {"rudder.ConfUsage_ON", "maybe"}, {"left-brake.Zic", "1,5"}, {"rudder.Nothing", "1"},
        {"rudder", "1"}, {"", "1"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(editor.Enter(r.name, r.text), ERecordSetError);
    }
    TStructureCodec codec;
    // After every refusal the plan still holds no change, so a failed Enter leaves nothing half
    // applied.
    EXPECT_FALSE(editor.Plan(codec).Changes());
}

} // namespace
} // namespace qzr
