/*
 * Turns check-report advice into a plan. For each pedal axis it takes the largest advised dead
 * zones and filter across all reports, and keeps only the values above what the pedals' structure
 * already holds. It enters those through a structure editor, whose plan it returns. Values are
 * only ever raised.
 */
#include "diagnostics/AdvicePlan.h"

#include <algorithm>

#include "config/StructureEditor.h"

namespace qzr::diag {

namespace {

// Pairs a record field name with the advice member that holds its wanted value.
struct TAdvisedField {
    const char* name;
    int TAxisAdvice::*value;
};
constexpr TAdvisedField AdvisedFields[] = {
    {"DeadZoneLow", &TAxisAdvice::deadZoneLow},
    {"DeadZoneHigh", &TAxisAdvice::deadZoneHigh},
    {"CentCalibFiltr_Filter", &TAxisAdvice::filter},
};

} // namespace

std::vector<TAdvisedValue> AdvisedValues(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                                         const std::vector<const TCheckReport*>& reports) {
    std::vector<TAdvisedValue> values;
    for (size_t axis = 0; axis < PedalAxisCount; ++axis) {
        // Axis 0 maps to siRudder, and each next axis to the next structure.
        const size_t index = siRudder + axis;
        const std::vector<TFieldValue> fields = codec.Decode(index, pedals[index]);
        for (const TAdvisedField& advised : AdvisedFields) {
            int wanted = 0;
            for (const TCheckReport* report : reports)
                for (const TAxisCheck& check : report->axes)
                    if (check.axis.pedalAxis == axis) wanted = std::max(wanted, check.advice.*advised.value);
            // Reports advising 3 and 5 for the rudder's DeadZoneLow give 5. With the pedals at 4
            // this adds "rudder.DeadZoneLow" = 5; at 6 it adds nothing.
            if (wanted > FieldInteger(fields, advised.name))
                values.push_back({std::string(StructureKinds()[index].key) + "." + advised.name, wanted});
        }
    }
    return values;
}

TApplyPlan AdvicePlan(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                      const std::vector<const TCheckReport*>& reports) {
    TStructureEditor editor(pedals);
    for (const TAdvisedValue& value : AdvisedValues(codec, pedals, reports))
        editor.Enter(value.name, std::to_string(value.value));
    return editor.Plan(codec);
}

} // namespace qzr::diag
