#pragma once
// Applies a configuration to the pedals, which reboot after every structure written: reads all
// four structures, writes only those that change, waits after each write until the same unit
// is back, then reads everything back and compares it with what was meant. It waits in the
// message pump, so the event loop it runs under (the window's or the tool's) goes on.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ApplyPlan.h"
#include "link/PedalConnection.h"

namespace qzr {

enum class TStructureOutcome {
    Unchanged,          // nothing of it would change
    NotSelected,        // left out of the structures asked for
    WouldWrite,         // a dry run: it would be written
    Verified,           // written, and read back as meant
    ReadBackDifferent,  // written, but read back otherwise
    WrittenUnverified,  // written; the pedals failed before it could be read back
    NotWritten,         // it changes, but it was not written (a failure stopped the apply)
    PossiblyDamaged,    // its frame failed after the select-write went out: the pedals may hold part of it
};

enum class TApplyFailure {
    None, NoPedals, ReadFailed, Disconnected, NotBack, OtherUnit, ReadBackDifferent, Stopped,
    WriteFailed,    // the select-write or the structure frame failed; nothing followed it
    RebootFailed,   // the reboot command after a structure failed with the pedals there
};

struct TApplyReport {
    TApplyPlan plan;
    std::array<TStructureOutcome, StructureCount> outcomes{};
    std::array<std::vector<TFieldChange>, StructureCount> mismatches;
    TApplyFailure failure = TApplyFailure::None;
    std::string failureText;   // in Russian, for the user
    bool Succeeded() const { return failure == TApplyFailure::None; }
};

enum class TApplyStage { Reading, Writing, WaitingForReboot, Verifying };

struct TApplyProgress {
    TApplyStage stage;
    size_t structure = 0;   // Writing, WaitingForReboot: the structure's index
    int written = 0;        // structures written so far
    int toWrite = 0;        // structures the apply writes in all
};

class TConfigApplier {
public:
    TConfigApplier(const TPedalConnection& connection, TCommandChannel& channel,
                   ITickCounter& ticks, IMessagePump& pump);

    static constexpr uint32_t RebootTimeoutMs = 15000;

    // The four structures as the pedals hold them; false with the reason when they cannot be read.
    bool ReadAll(std::array<TStructureBytes, StructureCount>& structures, std::string& error);
    // The pedals' configuration, ready for a file.
    bool ReadConfig(TPedalConfig& config, std::string& error);

    // Reads the pedals, plans and (unless a dry run) writes what changes.
    TApplyReport Apply(const TPedalConfig& file, const TApplyOptions& options, bool dryRun);
    // Writes a plan made from the structures the pedals held (by PlanApply, or by editing the
    // records) and reports as Apply does.
    TApplyReport Execute(const TApplyPlan& plan, bool dryRun);

    // Stops before the next structure; the one being written is finished first (its reboot and
    // the pedals' return). A request made while the apply reads the pedals stops it before its
    // first write; the request ends with the apply.
    void RequestStop() { stopRequested_ = true; }
    std::function<void(const TApplyProgress&)> OnProgress;

    TStructureCodec& Codec() { return codec_; }

private:
    bool WriteOne(size_t index, const TStructurePlan& plan, TApplyReport& report);
    bool TellWriteResult(size_t index, TWriteResult result, TApplyReport& report);
    // Waits until the pedals have left since `departuresBefore` (the reboot) and answer again:
    // Back with their Global structure read; NotBack after RebootTimeoutMs; Unreadable when
    // they are there but their Global cannot be read.
    enum class TReturn { Back, NotBack, Unreadable };
    TReturn WaitForReturn(uint32_t departuresBefore, TReportBuffer& global);
    void Verify(TApplyReport& report, const std::vector<size_t>& written);
    void Fail(TApplyReport& report, TApplyFailure failure, std::string text);
    void Progress(TApplyStage stage, size_t structure = 0);

    const TPedalConnection& connection_;
    TCommandChannel& channel_;
    ITickCounter& ticks_;
    IMessagePump& pump_;
    TStructureCodec codec_;
    TUnitIdentity unit_;
    bool stopRequested_ = false;
    int written_ = 0;
    int toWrite_ = 0;
};

// "«Руль» (rudder)": how messages name a structure.
std::string StructureName(size_t index);

} // namespace qzr
