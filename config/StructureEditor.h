#pragma once
// Values entered into the pedals' structures by name ("rudder.DeadZoneLow"), each through the
// record set's text entry exactly as a window enters it: the same range checks, error texts
// and change handlers. The result is a plan the applier writes like any other.
#include <array>
#include <string>

#include "config/ApplyPlan.h"
#include "config/DetachedRecords.h"

namespace qzr {

class TStructureEditor {
public:
    explicit TStructureEditor(const std::array<TStructureBytes, StructureCount>& pedals);

    // Throws ERecordSetError with the record set's own text; nothing changes then.
    void Enter(const std::string& name, const std::string& text);
    // Every structure whose bytes the entries changed; Global's checksum is never written.
    TApplyPlan Plan(TStructureCodec& codec) const;

private:
    std::array<TStructureBytes, StructureCount> current_;
    std::array<TStructureBytes, StructureCount> edited_;
    TDetachedRecords records_;
};

} // namespace qzr
