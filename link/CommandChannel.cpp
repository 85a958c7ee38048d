/*
 * Sends command frames and structure transfers to the pedals over feature reports, and turns a
 * failed structure write into text for the user. Each public sender first checks for a device, for
 * feature report support and for the "may await structure" guard, and only then calls SendFrame,
 * which builds the frame. WriteStructure chains select-write, structure, a one-second wait that
 * keeps pumping messages, and reboot. It stops at the first failed frame and notes the device and
 * its departure count, and MayAwaitStructure then blocks every frame until that device leaves. The
 * device is read through the connection state at each step, so a drop during the wait is seen.
 */
#include "link/CommandChannel.h"

#include <algorithm>

namespace qzr {

const char* const MsgFeatureReportsNotSupported = "Feature Report не поддерживаются";
const char* const MsgControllerNotFound = "Контроллер не найден";

const char* const MsgPedalsMayAwaitStructure =
    "Педали могут ждать структуру после неудавшейся записи и записали бы вместо неё любую "
    "следующую команду, поэтому она не отправлена.\nОтключите педали от USB и подключите их снова.";

namespace {

const char* const ReplugAdvice = "Отключите педали от USB и подключите их снова";

} // namespace

// Done, NotSent and DeviceDropped give an empty string, and TellWriteFailure then shows nothing
// for them.
std::string WriteFailureText(TWriteResult result) {
    switch (result) {
    case TWriteResult::SelectFailed:
        return std::string("Педали не приняли команду записи структуры: структура не записана, "
                           "команда перезагрузки не отправлена.\n") +
               ReplugAdvice + ", затем запишите структуру снова.";
    case TWriteResult::StructureFailed:
        return std::string("Передача структуры в педали не удалась: структура в педалях могла "
                           "быть испорчена, команда перезагрузки не отправлена.\n") +
               ReplugAdvice + ", затем проверьте структуру или верните её из резервной копии.";
    case TWriteResult::RebootFailed:
        return std::string("Структура передана в педали, но команда перезагрузки не прошла.\n") +
               ReplugAdvice + ", затем проверьте структуру.";
    case TWriteResult::Done:
    case TWriteResult::NotSent:
    case TWriteResult::DeviceDropped:
        break;
    }
    return {};
}

void TellWriteFailure(IUserMessages& messages, TWriteResult result) {
    const std::string text = WriteFailureText(result);
    if (!text.empty()) messages.ShowMessage(text);
}

// Not the exact inverse of StructureOfAxis: axis 0 maps to stAxisRudder (16), but 16 maps back to
// 0 here, and so does any unknown id.
uint8_t AxisOfStructure(uint8_t structureId) {
    switch (structureId) {
    case stAxisLeftBrake: return 1;
    case stAxisRightBrake: return 2;
    default: return 0;
    }
}

uint8_t StructureOfAxis(uint8_t axis) {
    switch (axis) {
    case 1: return stAxisLeftBrake;
    case 2: return stAxisRightBrake;
    default: return stAxisRudder;
    }
}

// The size is the larger of 256 and a positive length: 64 gives 256 bytes, 300 gives 300, and 0 or
// a negative length gives 256. assign zero-fills even when the size is unchanged, so each Reset
// clears the old bytes.
void TReportBuffer::Reset(int32_t featureReportLength) {
    const size_t wanted = std::max<size_t>(MinimumSize, featureReportLength > 0 ? size_t(featureReportLength) : 0);
    bytes_.assign(wanted, 0);
}

// Trace for ms = 1000: at elapsed 0 it waits up to 1000; if the pump returns at 400 it waits up to
// 600. Once elapsed reaches 1000, a last WaitAndProcess(0) handles pending messages and it
// returns. With ms = 0 nothing is pumped. Wrap example: start 0xFFFFFF00 and now 0x00000100 give
// elapsed 0x200 (512).
void Delay(uint32_t ms, ITickCounter& ticks, IMessagePump& pump) {
    if (ms == 0) return;
    const uint32_t start = ticks.Milliseconds();
    for (;;) {
        const uint32_t elapsed = ticks.Milliseconds() - start;
        const bool done = elapsed >= ms;
        pump.WaitAndProcess(done ? 0 : ms - elapsed);
        if (done) return;
    }
}

// Blocks only while the noted device object is still the attached one, its departure count has not
// moved since the failure, and it is not gone. A replug or reboot raises departures or brings a
// new device pointer, and the guard lifts. A null awaitingDevice_ means no failure was noted.
bool TCommandChannel::MayAwaitStructure() const {
    return awaitingDevice_ && awaitingDevice_ == state_.device && awaitingDepartures_ == state_.departures &&
           !state_.device->IsGone();
}

void TCommandChannel::NoteFailedWrite() {
    awaitingDevice_ = state_.device;
    awaitingDepartures_ = state_.departures;
}

// Stays silent without a device and shows a message for the other two refusals. The result of
// SendFrame is dropped here.
void TCommandChannel::SendCommand(uint8_t command, uint8_t argument) {
    if (!HasDevice()) return;
    if (!FeatureReportsSupported()) {
        messages_.ShowMessage(MsgFeatureReportsNotSupported);
        return;
    }
    if (MayAwaitStructure()) {
        messages_.ShowMessage(MsgPedalsMayAwaitStructure);
        return;
    }
    SendFrame(command, argument);
}

// Checks the guard again itself, so TryReadStructure and WriteStructure, which call it directly,
// cannot send past it either. Only featureReportLength bytes of the buffer, which is at least 256
// bytes, go out, with the report id 0 in byte 0.
bool TCommandChannel::SendFrame(uint8_t command, uint8_t argument) {
    if (MayAwaitStructure()) return false;
    TReportBuffer frame(state_.featureReportLength);
    frame[1] = CommandMarker;
    frame[2] = command;
    frame[3] = argument;
    return state_.device->SetFeatureReport(frame.data(), state_.featureReportLength);
}

void TCommandChannel::ReadFeature(TReportBuffer& buffer) {
    ReadInto(buffer);
}

// The buffer is zero-filled at the current feature length before each read.
bool TCommandChannel::ReadInto(TReportBuffer& buffer) {
    if (!HasDevice() || !FeatureReportsSupported()) return false;
    buffer.Reset(state_.featureReportLength);
    return state_.device->GetFeatureReport(buffer.data(), state_.featureReportLength);
}

// SendCommand shows the message when support is missing or the guard holds; the check after it
// then returns false. The observer hears only of a read that succeeded.
bool TCommandChannel::ReadStructure(uint8_t structureId, TReportBuffer& buffer) {
    SendCommand(cmdSelectRead, structureId);
    if (!HasDevice() || !FeatureReportsSupported() || MayAwaitStructure()) return false;
    if (ReadInto(buffer) && observer_) observer_->StructureRead(structureId, buffer);
    return true;
}

// Goes to SendFrame directly, so a refusal shows no message. The device pointer is checked again
// before the read.
bool TCommandChannel::TryReadStructure(uint8_t structureId, TReportBuffer& buffer) {
    if (!HasDevice() || !FeatureReportsSupported() || !SendFrame(cmdSelectRead, structureId))
        return false;
    buffer.Reset(state_.featureReportLength);
    const bool read = state_.device && state_.device->GetFeatureReport(buffer.data(), state_.featureReportLength);
    if (read && observer_) observer_->StructureRead(structureId, buffer);
    return read;
}

TWriteResult TCommandChannel::WriteStructure(uint8_t structureId,
                                             const std::function<void(TReportBuffer&)>& encode,
                                             const std::function<void()>& beforeReboot) {
    // The observer is told before any check, so a write that ends as NotSent is announced too.
    if (observer_) observer_->BeforeStructureWrite(structureId);
    if (!HasDevice()) return TWriteResult::NotSent;
    if (!FeatureReportsSupported()) {
        messages_.ShowMessage(MsgFeatureReportsNotSupported);
        return TWriteResult::NotSent;
    }
    if (MayAwaitStructure()) {
        messages_.ShowMessage(MsgPedalsMayAwaitStructure);
        return TWriteResult::NotSent;
    }
    // From here on, a failed frame may leave the controller taking the next frame as its
    // structure, so the failure is noted for MayAwaitStructure.
    if (!SendFrame(cmdSelectWrite, structureId)) {
        NoteFailedWrite();
        return TWriteResult::SelectFailed;
    }
    // The encoder fills the bytes after byte 0, which stays the report id 0.
    TReportBuffer report(state_.featureReportLength);
    encode(report);
    if (!HasDevice() || !state_.device->SetFeatureReport(report.data(), state_.featureReportLength)) {
        NoteFailedWrite();
        return TWriteResult::StructureFailed;
    }
    {
        // Delay pumps messages, so device-change handling can run during the wait and clear
        // state_.device. That is why the device and its support are checked again afterwards.
        const TBusyScope busy(busy_);
        Delay(1000);
    }
    if (!HasDevice()) return TWriteResult::DeviceDropped;
    if (!FeatureReportsSupported()) {
        messages_.ShowMessage(MsgFeatureReportsNotSupported);
        return TWriteResult::DeviceDropped;
    }
    if (beforeReboot) beforeReboot();
    // The reference is taken before the reboot frame, so IsGone asks the device that the frame was
    // sent to.
    IFeatureDevice& device = *state_.device;
    // A controller that reboots at once may leave before it answers the frame that rebooted it.
    if (!SendFrame(cmdReboot, 0) && !device.IsGone()) return TWriteResult::RebootFailed;
    return TWriteResult::Done;
}

} // namespace qzr
