/*
 * Runs an apply against the pedals. Apply reads every structure, lets PlanApply choose the targets
 * and passes the plan to Execute, which sets each structure's outcome, writes the changing ones in
 * turn through WriteOne, and then reads everything back in Verify. WriteOne sends a structure,
 * turns a failed write into report entries through TellWriteResult, and otherwise waits in
 * WaitForReturn for the pedals to reboot and come back, comparing their Global identity with the
 * one held before. Fail records a failure by replacing any earlier one, and written_ and toWrite_
 * feed the progress callback.
 */
#include "config/ConfigApplier.h"

namespace qzr {

namespace {

// Whole seconds, truncated: 15000 ms gives "15 с".
std::string SecondsText(uint32_t ms) { return std::to_string(ms / 1000) + " с"; }

// The bytes as they are: a file restores what was read, also what the windows cannot enter
// (calibration mode 3, usage pages above 2). Global's checksum goes out as zero, as the
// Global record's encoder sends it.
void PutStructure(size_t index, const TStructureBytes& bytes, TReportBuffer& report) {
    // Structure byte i goes to report byte i + 1; report byte 0 is not set here.
    for (size_t i = 0; i < StructureSize; ++i) report[i + 1] = bytes[i];
    // Report bytes 1 and 2 are structure bytes 0 and 1; they are zeroed after the copy so the copy
    // cannot bring them back.
    if (index == siGlobal) report[1] = report[2] = 0;
}

} // namespace

std::string StructureName(size_t index) {
    const TStructureKind& kind = StructureKinds()[index];
    return std::string("«") + kind.caption + "» (" + kind.key + ")";
}

TConfigApplier::TConfigApplier(const TPedalConnection& connection, TCommandChannel& channel,
                               ITickCounter& ticks, IMessagePump& pump)
    : connection_(connection), channel_(channel), ticks_(ticks), pump_(pump) {}

bool TConfigApplier::ReadAll(std::array<TStructureBytes, StructureCount>& structures,
                             std::string& error) {
    // Checked in order: a device, feature report support, then whether the pedals may await a
    // structure; the first that fails gives its message, and nothing is read.
    if (!channel_.HasDevice()) {
        error = MsgControllerNotFound;
        return false;
    }
    if (!channel_.FeatureReportsSupported()) {
        error = MsgFeatureReportsNotSupported;
        return false;
    }
    if (channel_.MayAwaitStructure()) {
        error = MsgPedalsMayAwaitStructure;
        return false;
    }
    // The first failed read returns false at once, and the structures read before it stay in the
    // array.
    for (size_t i = 0; i < StructureCount; ++i) {
        TReportBuffer report;
        if (!channel_.TryReadStructure(StructureKinds()[i].id, report)) {
            error = "Не удалось прочитать структуру " + StructureName(i) + " из педалей.";
            return false;
        }
        structures[i] = TStructureCodec::BytesOf(report);
    }
    return true;
}

bool TConfigApplier::ReadConfig(TPedalConfig& config, std::string& error) {
    if (!ReadAll(config.structures, error)) return false;
    const THidDevice* device = connection_.Device();
    // The length is 0 when the connection has no device.
    config.featureReportLength = device ? channel_.FeatureReportLength() : 0;
    return true;
}

TApplyReport TConfigApplier::Apply(const TPedalConfig& file, const TApplyOptions& options, bool dryRun) {
    Progress(TApplyStage::Reading);
    std::array<TStructureBytes, StructureCount> pedals{};
    std::string error;
    if (!ReadAll(pedals, error)) {
        TApplyReport report;
        // With a device present, the read itself failed; without one, there are no pedals.
        Fail(report, channel_.HasDevice() ? TApplyFailure::ReadFailed : TApplyFailure::NoPedals, error);
        return report;
    }
    return Execute(PlanApply(codec_, pedals, file, options), dryRun);
}

TApplyReport TConfigApplier::Execute(const TApplyPlan& plan, bool dryRun) {
    TApplyReport report;
    report.plan = plan;
    std::vector<size_t> toWrite;
    for (size_t i = 0; i < StructureCount; ++i) {
        const TStructurePlan& structure = plan.structures[i];
        // Checked in order: an unselected structure is NotSelected even if it changes, a dry run
        // marks changing ones WouldWrite, and only NotWritten ones are queued.
        report.outcomes[i] = !structure.selected     ? TStructureOutcome::NotSelected
                             : !structure.Changes() ? TStructureOutcome::Unchanged
                             : dryRun               ? TStructureOutcome::WouldWrite
                                                    : TStructureOutcome::NotWritten;
        if (report.outcomes[i] == TStructureOutcome::NotWritten) toWrite.push_back(i);
    }
    // Nothing queued (a dry run, or no changes) returns at once; a non-empty queue without a
    // device fails as NoPedals.
    if (toWrite.empty() || !channel_.HasDevice()) {
        stopRequested_ = false;
        if (!toWrite.empty()) Fail(report, TApplyFailure::NoPedals, MsgControllerNotFound);
        return report;
    }
    // The identity before any write, compared with the one read after each reboot.
    unit_ = UnitIdentityOf(plan.structures[siGlobal].current);
    written_ = 0;
    toWrite_ = int(toWrite.size());
    std::vector<size_t> written;
    for (size_t index : toWrite) {
        const bool wentOut = WriteOne(index, plan.structures[index], report);
        if (wentOut) written.push_back(index);
        // The first failure ends the loop; the failing structure is in written only if it went
        // out.
        if (!report.Succeeded()) break;
    }
    // What was written before a stop is checked all the same.
    if (report.Succeeded() || (report.failure == TApplyFailure::Stopped && !written.empty()))
        Verify(report, written);
    // Cleared at every return that follows a plan, so a stop request never carries over to the
    // next apply.
    stopRequested_ = false;
    return report;
}

// False when the structure never went out; a failure after the write is in the report.
bool TConfigApplier::WriteOne(size_t index, const TStructurePlan& plan, TApplyReport& report) {
    // Checked before each structure, so a stop requested while reading takes effect before the
    // first write.
    if (stopRequested_) {
        Fail(report, TApplyFailure::Stopped, "Запись остановлена по просьбе пользователя.");
        return false;
    }
    if (!connection_.Device()) {
        Fail(report, TApplyFailure::Disconnected,
             "Педали отключились до записи структуры " + StructureName(index) + ".");
        return false;
    }
    Progress(TApplyStage::Writing, index);
    // Sampled again as the reboot command goes out: a drop-out during the 1000 ms wait is not
    // the reboot, while pedals that leave during the wait and get no reboot command count.
    uint32_t departures = connection_.Departures();
    // The third callback resamples the departure count as the reboot command goes out, so only a
    // departure after it counts as the reboot.
    const TWriteResult result = channel_.WriteStructure(
        StructureKinds()[index].id, [&](TReportBuffer& buffer) { PutStructure(index, plan.target, buffer); },
        [&] { departures = connection_.Departures(); });
    // Of the failed writes, only RebootFailed counts as gone out; TellWriteResult has already set
    // the outcome and the failure.
    if (!TellWriteResult(index, result, report)) return result == TWriteResult::RebootFailed;
    ++written_;
    report.outcomes[index] = TStructureOutcome::WrittenUnverified;
    Progress(TApplyStage::WaitingForReboot, index);
    TReportBuffer global;
    // NotBack and Unreadable fail the apply but return true: the structure went out and stays
    // WrittenUnverified.
    switch (WaitForReturn(departures, global)) {
    case TReturn::NotBack:
        Fail(report, TApplyFailure::NotBack,
             "Педали не вернулись за " + SecondsText(RebootTimeoutMs) +
                 " после записи структуры " + StructureName(index) + ".");
        return true;
    case TReturn::Unreadable:
        Fail(report, TApplyFailure::ReadFailed,
             "Не удалось прочитать структуру " + StructureName(siGlobal) + " после перезагрузки.");
        return true;
    case TReturn::Back:
        break;
    }
    const TUnitIdentity back = UnitIdentityOf(TStructureCodec::BytesOf(global));
    // A different unit fails as OtherUnit, and the structure still counts as gone out.
    if (!back.SameUnit(unit_))
        Fail(report, TApplyFailure::OtherUnit,
             "После записи структуры " + StructureName(index) +
                 " вернулись другие педали (серийный номер " + std::to_string(back.UID_SerN) +
                 " вместо " + std::to_string(unit_.UID_SerN) + ").");
    return true;
}

// The outcome of a write that did not get through, with what to do; false when it failed.
bool TConfigApplier::TellWriteResult(size_t index, TWriteResult result, TApplyReport& report) {
    const std::string what = "структуры " + StructureName(index);
    switch (result) {
    case TWriteResult::Done:
    // DeviceDropped is handled like Done: the write goes on to wait for the pedals' return.
    case TWriteResult::DeviceDropped:
        return true;
    case TWriteResult::NotSent:
        Fail(report, TApplyFailure::Disconnected, "Педали отключились до записи " + what + ".");
        return false;
    case TWriteResult::SelectFailed:
        // A select failure with the device already gone is told as a disconnect, not as a refused
        // command.
        if (connection_.Device() && connection_.Device()->IsGone()) {
            Fail(report, TApplyFailure::Disconnected, "Педали отключились до записи " + what + ".");
            return false;
        }
        Fail(report, TApplyFailure::WriteFailed,
             "Педали не приняли команду записи " + what + ": она не записана, дальше ничего не "
             "отправлено. Отключите педали от USB и подключите их снова, затем повторите запись.");
        return false;
    case TWriteResult::StructureFailed:
        // This replaces NotWritten, since the frame may have reached the pedals in part.
        report.outcomes[index] = TStructureOutcome::PossiblyDamaged;
        Fail(report, TApplyFailure::WriteFailed,
             "Передача " + what + " не удалась: в педалях она могла быть испорчена, команда "
             "перезагрузки не отправлена. Отключите педали от USB и подключите их снова, затем "
             "проверьте структуру или верните её из резервной копии.");
        return false;
    case TWriteResult::RebootFailed:
        // The structure went out, so it is counted and marked written though the reboot command
        // failed.
        ++written_;
        report.outcomes[index] = TStructureOutcome::WrittenUnverified;
        Fail(report, TApplyFailure::RebootFailed,
             "После записи " + what + " не прошла команда перезагрузки. Отключите педали от USB и "
             "подключите их снова, затем проверьте настройки.");
        return false;
    }
    return false;
}

TConfigApplier::TReturn TConfigApplier::WaitForReturn(uint32_t departuresBefore, TReportBuffer& global) {
    const uint32_t start = ticks_.Milliseconds();
    for (;;) {
        const THidDevice* device = connection_.Device();
        // The pedals count as back only once the departure count has moved since the sample and a
        // device is there and not gone.
        if (connection_.Departures() != departuresBefore && device && !device->IsGone()) {
            if (channel_.TryReadStructure(stGlobal, global)) return TReturn::Back;
            // Gone again before it answered: it is still on its way back.
            if (!device->IsGone()) return TReturn::Unreadable;
        }
        // Unsigned subtraction stays right across a wrap of the tick counter: start 0xFFFFFF00 and
        // now 0x100 give 512.
        const uint32_t elapsed = ticks_.Milliseconds() - start;
        if (elapsed >= RebootTimeoutMs) return TReturn::NotBack;
        // The pump waits at most the time left, so the timeout holds even when no messages arrive.
        pump_.WaitAndProcess(RebootTimeoutMs - elapsed);
    }
}

void TConfigApplier::Verify(TApplyReport& report, const std::vector<size_t>& written) {
    Progress(TApplyStage::Verifying);
    std::array<TStructureBytes, StructureCount> readBack{};
    std::string error;
    // A failed read-back replaces any earlier failure, Stopped included, with ReadFailed, and the
    // outcomes stay WrittenUnverified.
    if (!ReadAll(readBack, error)) {
        Fail(report, TApplyFailure::ReadFailed, error);
        return;
    }
    std::string different;
    for (size_t index : written) {
        // Only structures that went out are compared, each read-back against its plan.
        report.mismatches[index] = report.plan.structures[index].Mismatches(codec_, index, readBack[index]);
        const bool same = report.mismatches[index].empty();
        report.outcomes[index] = same ? TStructureOutcome::Verified : TStructureOutcome::ReadBackDifferent;
        // Names are joined with ", " for one message.
        if (!same) different += (different.empty() ? "" : ", ") + StructureName(index);
    }
    if (!different.empty())
        Fail(report, TApplyFailure::ReadBackDifferent,
             "Педали после записи хранят не то, что было записано: " + different + ".");
}

void TConfigApplier::Fail(TApplyReport& report, TApplyFailure failure, std::string text) {
    report.failure = failure;
    // Replaces any earlier failure and its text.
    report.failureText = std::move(text);
}

void TConfigApplier::Progress(TApplyStage stage, size_t structure) {
    // Without a callback nothing is reported; stages with no structure pass index 0.
    if (OnProgress) OnProgress({stage, structure, written_, toWrite_});
}

} // namespace qzr
