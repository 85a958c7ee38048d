// HID.dll as far as the HID platform uses it. Preparsed data is a copy of what the host tells
// of the device (capabilities, input values), counted until freed, so a test sees every fetch
// released again.
#include <algorithm>
#include <windows.h>

#include "tests/hid/windows/standins/StandInHost.h"

namespace {

using qzr::THidAttributes;
using qzr::THidCaps;
using qzr::windows::HidpInput;
using qzr::windows::THidpValueCaps;
using namespace qzr::test;

constexpr GUID HidClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Set by QzrStandIn_SetHost; while it is null, each HidD_ call that asks the host fails through
// NoHost with ERROR_INVALID_FUNCTION, and HidP_GetUsageValue answers
// HidpStatusInvalidPreparsedData.
IStandInHost* gHost = nullptr;
// Rises only when GetPreparsedData hands a block out and falls only when FreePreparsedData accepts
// one, so a test expects it back at zero once the platform has released every fetch; a block
// refused for its signature leaves it as it was.
int gOutstandingPreparsed = 0;

// The check the real library makes of the caps pointer it hands out.
constexpr uint32_t PreparsedSignature = 0x51A5C4D5;
// The caller's opaque preparsed pointer points at one of these: the signature comes first so that
// Checked and FreePreparsedData can refuse a pointer they did not hand out, and the host's
// description follows.
struct TPreparsed {
    uint32_t signature = PreparsedSignature;
    TStandInPreparsed data;
};

// Null is returned for a null pointer or a signature mismatch, and each HidP_ call turns that into
// HidpStatusInvalidPreparsedData before touching the data.
const TPreparsed* Checked(const void* preparsed) {
    const auto* data = static_cast<const TPreparsed*>(preparsed);
    return data && data->signature == PreparsedSignature ? data : nullptr;
}

BOOLEAN Answer(bool succeeded) { return succeeded ? TRUE : FALSE; }

BOOLEAN NoHost() {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

} // namespace

extern "C" {

void QzrStandIn_SetHost(IStandInHost* host) { gHost = host; }
int QzrStandIn_OutstandingPreparsed() { return gOutstandingPreparsed; }

void WINAPI StandIn_HidD_GetHidGuid(GUID* guid) { *guid = HidClass; }

BOOLEAN WINAPI StandIn_HidD_GetAttributes(HANDLE file, THidAttributes* attributes) {
    if (!gHost) return NoHost();
    // The caller must set Size to sizeof(THidAttributes) before the call; a null pointer or any
    // other size fails with ERROR_INVALID_PARAMETER without asking the host.
    if (!attributes || attributes->Size != sizeof(THidAttributes)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Answer(gHost->GetAttributes(file, *attributes));
}

BOOLEAN WINAPI StandIn_HidD_GetPreparsedData(HANDLE file, void** preparsed) {
    if (!gHost) return NoHost();
    // The block exists before the host fills it, so a refusal must delete it, and the counter
    // moves only once the pointer is handed out; two fetches and one free leave it at 1.
    auto* data = new TPreparsed;
    if (!gHost->GetPreparsed(file, data->data)) {
        delete data;
        return FALSE;
    }
    *preparsed = data;
    ++gOutstandingPreparsed;
    return TRUE;
}

BOOLEAN WINAPI StandIn_HidD_FreePreparsedData(void* preparsed) {
    auto* data = static_cast<TPreparsed*>(preparsed);
    if (!data || data->signature != PreparsedSignature) return FALSE;
    // The signature is cleared before the block is deleted, so the block no longer passes the
    // signature check.
    data->signature = 0;
    delete data;
    --gOutstandingPreparsed;
    return TRUE;
}

LONG WINAPI StandIn_HidP_GetCaps(void* preparsed, THidCaps* caps) {
    const TPreparsed* data = Checked(preparsed);
    if (!data) return HidpStatusInvalidPreparsedData;
    *caps = data->data.caps;
    return HidpStatusSuccess;
}

LONG WINAPI StandIn_HidP_GetValueCaps(int reportType, THidpValueCaps* caps, PUSHORT length, void* preparsed) {
    const TPreparsed* data = Checked(preparsed);
    if (!data) return HidpStatusInvalidPreparsedData;
    // Only input value records are kept, so any other report type is refused.
    if (reportType != HidpInput) return HidpStatusInvalidReportType;
    const std::vector<THidpValueCaps>& values = data->data.values;
    // The length is in and out: capacity in, record count out. With 3 records and a capacity of 0
    // the call copies nothing, sets 3 and returns HidpStatusBufferTooSmall; a second call with 3
    // (or 8) copies all three and sets 3.
    if (*length < values.size()) {
        *length = USHORT(values.size());
        return HidpStatusBufferTooSmall;
    }
    std::copy(values.begin(), values.end(), caps);
    *length = USHORT(values.size());
    return HidpStatusSuccess;
}

LONG WINAPI StandIn_HidP_GetUsageValue(int reportType, USHORT usagePage, USHORT linkCollection, USHORT usage,
                                       PULONG value, void* preparsed, PCHAR report, ULONG length) {
    const TPreparsed* data = Checked(preparsed);
    if (!data || !gHost) return HidpStatusInvalidPreparsedData;
    if (reportType != HidpInput) return HidpStatusInvalidReportType;
    // The host reads the value from the report through the fields kept in the preparsed data, and
    // its status comes back unchanged.
    return gHost->GetUsageValue(data->data, usagePage, linkCollection, usage, *value,
                                reinterpret_cast<const uint8_t*>(report), length);
}

BOOLEAN WINAPI StandIn_HidD_GetFeature(HANDLE file, void* buffer, ULONG length) {
    if (!gHost) return NoHost();
    return Answer(gHost->GetFeature(file, static_cast<uint8_t*>(buffer), length));
}

BOOLEAN WINAPI StandIn_HidD_SetFeature(HANDLE file, void* buffer, ULONG length) {
    if (!gHost) return NoHost();
    return Answer(gHost->SetFeature(file, static_cast<const uint8_t*>(buffer), length));
}

BOOLEAN WINAPI StandIn_HidD_SetNumInputBuffers(HANDLE file, ULONG count) {
    if (!gHost) return NoHost();
    return Answer(gHost->SetNumInputBuffers(file, count));
}

BOOLEAN WINAPI StandIn_HidD_GetNumInputBuffers(HANDLE file, PULONG count) {
    if (!gHost) return NoHost();
    uint32_t value = 0;
    // The caller's ULONG is written only when the host succeeds, so on failure it keeps its old
    // value.
    if (!gHost->GetNumInputBuffers(file, value)) return FALSE;
    *count = value;
    return TRUE;
}

} // extern "C"
