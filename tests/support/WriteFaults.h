#pragma once
// One table of frame faults at each step of a structure write (select-write, structure,
// reboot command; lost before the controller takes it, answered with a failure after it took
// it, cut short) and what must follow: the write's result, the frames the controller took,
// what it holds and whether it rebooted. The same table runs through the channel on the
// virtual pedals and on hidraw nodes, and through the apply engine.
#include <cstdint>
#include <vector>

#include "hid/sim/EmulatedPedals.h"
#include "tests/support/ChannelOnPedals.h"

namespace qzr::test {

enum class TWriteStep { Select = 0, Structure = 1, Reboot = 2 };

enum class THeld {
    Old,       // the structure as it was
    New,       // the structure written
    Partial,   // the first bytes the cut-short frame carried, then the old ones
};

struct TWriteFault {
    const char* name;
    TWriteStep step;
    sim::TTransferFault fault;
    TWriteResult result;
    size_t framesTaken;   // of select-write, structure, reboot: how many the controller took
    THeld held;
    int reboots;
};

// Bytes carried by a cut-short frame, report id included.
constexpr int32_t CutShortBytes = 5;

inline const std::vector<TWriteFault>& WriteFaults() {
    using F = sim::TTransferFault;
    using R = TWriteResult;
    static const std::vector<TWriteFault> faults = {
        {"select-write lost", TWriteStep::Select, F::Fail, R::SelectFailed, 0, THeld::Old, 0},
        {"select-write taken, answer lost", TWriteStep::Select, F::FailAfter, R::SelectFailed, 1, THeld::Old, 0},
        {"select-write cut short", TWriteStep::Select, F::Short, R::SelectFailed, 1, THeld::Old, 0},
        {"structure lost", TWriteStep::Structure, F::Fail, R::StructureFailed, 1, THeld::Old, 0},
        {"structure taken, answer lost", TWriteStep::Structure, F::FailAfter, R::StructureFailed, 2, THeld::New, 0},
        {"structure cut short", TWriteStep::Structure, F::Short, R::StructureFailed, 2, THeld::Partial, 0},
        {"reboot lost", TWriteStep::Reboot, F::Fail, R::RebootFailed, 2, THeld::New, 0},
        // The controller reboots at once: it has gone before it could answer. That is the reboot.
        {"reboot taken, pedals gone", TWriteStep::Reboot, F::FailAfter, R::Done, 3, THeld::New, 1},
        {"reboot cut short", TWriteStep::Reboot, F::Short, R::RebootFailed, 3, THeld::New, 1},
        {"nothing fails", TWriteStep::Reboot, F::None, R::Done, 3, THeld::New, 1},
    };
    return faults;
}

// Arms the fault on the step's frame of the next structure write.
inline void ArmWriteFault(sim::TEmulatedPedals& pedals, const TWriteFault& fault) {
    pedals.shortTransferBytes = CutShortBytes;
    pedals.FaultOneSet(int(fault.step), fault.fault);
}

// What the controller must hold in the written structure's place.
inline sim::TEmulatedPedals::TStructure ExpectedHeld(const TWriteFault& fault,
                                                     const sim::TEmulatedPedals::TStructure& before,
                                                     const sim::TEmulatedPedals::TStructure& written) {
    switch (fault.held) {
    case THeld::Old: return before;
    case THeld::New: return written;
    case THeld::Partial: {
        sim::TEmulatedPedals::TStructure held = before;
        for (size_t i = 0; i + 1 < size_t(CutShortBytes); ++i) held[i] = written[i];
        return held;
    }
    }
    return before;
}

// The frames the controller took (whole or cut short) since `logFrom` in its log.
inline size_t FramesTakenSince(const sim::TEmulatedPedals& pedals, size_t logFrom) {
    size_t taken = 0;
    for (size_t i = logFrom; i < pedals.Log().size(); ++i)
        taken += pedals.Log()[i].kind == sim::TEmulatedPedals::TLogEntry::Set && !pedals.Log()[i].bytes.empty();
    return taken;
}

struct TWriteFaultOutcome {
    TWriteResult result = TWriteResult::NotSent;
    size_t framesTaken = 0;
    sim::TEmulatedPedals::TStructure held{}, expectedHeld{};
    int reboots = 0;
    std::vector<std::string> messages;
};

// A structure write of the rudder on checked-out pedals through the command channel, with the
// fault armed, as a platform's test runs it; what happened, and what the controller should hold.
inline TWriteFaultOutcome RunWriteFault(const TWriteFault& fault, THidDevice& device, sim::TEmulatedPedals& pedals) {
    TChannelOnPedals onPedals(device);
    const sim::TEmulatedPedals::TStructure before = pedals.Structure(stAxisRudder);
    sim::TEmulatedPedals::TStructure written{};
    for (size_t i = 0; i < written.size(); ++i) written[i] = uint8_t(0x40 + i);
    const size_t logFrom = pedals.Log().size();
    const int rebootsBefore = pedals.Reboots();
    ArmWriteFault(pedals, fault);
    TWriteFaultOutcome outcome;
    outcome.result = onPedals.channel.WriteStructure(stAxisRudder, [&](TReportBuffer& buffer) {
        for (size_t i = 0; i < written.size(); ++i) buffer[i + 1] = written[i];
    });
    outcome.framesTaken = FramesTakenSince(pedals, logFrom);
    outcome.held = pedals.Structure(stAxisRudder);
    outcome.expectedHeld = ExpectedHeld(fault, before, written);
    outcome.reboots = pedals.Reboots() - rebootsBefore;
    outcome.messages = onPedals.messages.shown;
    return outcome;
}

} // namespace qzr::test
