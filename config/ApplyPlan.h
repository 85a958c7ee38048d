#pragma once
// What applying a configuration to the pedals would write, computed from the structures the
// pedals hold and those the file holds. Only the members an apply writes count as differences;
// the checksum, the members it keeps and another unit's own words are shown as information.
#include <array>
#include <bitset>
#include <string>
#include <vector>

#include "config/PedalConfig.h"
#include "config/StructureCodec.h"

namespace qzr {

struct TApplyOptions {
    bool takeUnitWords = false;   // take KD_High, KdLow, Bias from a file of another unit
    std::bitset<StructureCount> only = std::bitset<StructureCount>().set();   // structures to apply
};

// One field that changes, as the windows show it.
struct TFieldChange {
    std::string name;
    std::string oldText;
    std::string newText;
};

// A member the apply leaves as the pedals have it although the file says otherwise.
struct TKeptMember {
    std::string name;
    uint16_t pedalsValue = 0;
    uint16_t fileValue = 0;
    bool unitWord = false;   // one of the unit's own words, kept because the file is another unit's
};

struct TStructurePlan {
    bool selected = true;              // among the structures asked for
    bool inFile = true;                // the file holds it; one it lacks is never written
    TStructureBytes current{};         // as the pedals hold it
    TStructureBytes target{};          // what a write would leave in the pedals
    std::bitset<StructureSize> written;   // the bytes the apply writes from the file
    std::vector<TFieldChange> changes;    // the fields that change, derived ones included
    std::vector<TKeptMember> kept;
    bool Changes() const { return selected && !changes.empty(); }
    // Whether bytes read back hold what was meant, and the fields that differ.
    std::vector<TFieldChange> Mismatches(TStructureCodec& codec, size_t index,
                                         const TStructureBytes& readBack) const;
};

struct TApplyPlan {
    std::array<TStructurePlan, StructureCount> structures;
    bool sameUnit = false;        // the file was saved from these pedals
    bool unitWordsTaken = false;  // the unit's words come from the file
    bool Changes() const;
};

TApplyPlan PlanApply(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                     const TPedalConfig& file, const TApplyOptions& options);

// The fields of `from` and `to` that differ, as the windows show them.
std::vector<TFieldChange> FieldChanges(TStructureCodec& codec, size_t index,
                                       const TStructureBytes& from, const TStructureBytes& to);

} // namespace qzr
