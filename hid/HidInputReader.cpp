/*
 * Reads input reports from one HID interface. Open parses the interface's report descriptor into
 * the axis state, and Drain feeds reports to it until the platform returns 0 or a cap is reached.
 * A failed read closes the handle and reports the device gone.
 */
#include "hid/HidInputReader.h"

#include <vector>

namespace qzr {

bool THidInputReader::Open(const std::string& devicePath)
{
    // Any earlier handle is closed first, so the reader holds at most one.
    Close();
    std::vector<uint8_t> descriptor;
    handle_ = platform_.OpenInput(devicePath, descriptor);
    if (handle_ == InvalidHidHandle)
        return false;
    const THidDescriptorResult parsed = ParseReportDescriptor(descriptor);
    if (!parsed.ok) {
        Close();
        return false;
    }
    axes_.Reset(parsed);
    return true;
}

void THidInputReader::Close()
{
    if (handle_ != InvalidHidHandle) {
        platform_.CloseInput(handle_);
        handle_ = InvalidHidHandle;
    }
}

TWaitable THidInputReader::Fd() const
{
    return handle_ != InvalidHidHandle ? platform_.InputFd(handle_) : -1;
}

THidInputReader::TDrainResult THidInputReader::Drain()
{
    TDrainResult result;
    // At most MaxReportsPerDrain reports per call, so a chatty device cannot hold up the caller.
    while (handle_ != InvalidHidHandle && result.reports < MaxReportsPerDrain) {
        const int32_t length =
            platform_.ReadInput(handle_, buffer_.data(), static_cast<int32_t>(buffer_.size()));
        if (length == 0)
            break;
        if (length < 0) {
            Close();
            result.gone = true;
            break;
        }
        ++result.reports;
        // OnReportTaken fires only when Feed raised the taken count, whether or not an axis value
        // changed.
        const uint64_t taken = axes_.ReportsTaken();
        if (axes_.Feed(buffer_.data(), size_t(length)))
            result.changed = true;
        if (OnReportTaken && axes_.ReportsTaken() != taken)
            OnReportTaken();
    }
    return result;
}

} // namespace qzr
