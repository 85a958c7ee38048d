#pragma once
// The stand-in HID.dll, SetupApi.dll and file calls answer by asking the test that loaded them:
// the test plays the devices, the DLLs only speak the libraries' calling conventions. A call
// that fails has set the thread's last error, as the real libraries do.
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

#include "hid/HidPlatform.h"
#include "hid/HidReportDescriptor.h"
#include "hid/windows/HidLibraries.h"

namespace qzr::test {

struct TStandInInterface {
    std::string devicePath;
    uint32_t deviceInstance = 0;
};

// What the stand-in's preparsed data holds: the capability record, the input value records
// HidP_GetValueCaps hands out, and where each value lies in a report (the same order).
struct TStandInPreparsed {
    THidCaps caps;
    std::vector<windows::THidpValueCaps> values;
    std::vector<THidInputField> fields;
};

// NTSTATUS values the HID parser returns.
constexpr LONG HidpStatusSuccess = 0x00110000;
constexpr LONG HidpStatusInvalidPreparsedData = LONG(0xC0110001);
constexpr LONG HidpStatusInvalidReportType = LONG(0xC0110002);
constexpr LONG HidpStatusInvalidReportLength = LONG(0xC0110003);
constexpr LONG HidpStatusUsageNotFound = LONG(0xC0110004);
constexpr LONG HidpStatusBufferTooSmall = LONG(0xC0110007);
constexpr LONG HidpStatusIncompatibleReportId = LONG(0xC011000A);

class IStandInHost {
public:
    // The present interfaces; false when the snapshot cannot be taken.
    virtual bool ListInterfaces(std::vector<TStandInInterface>& interfaces) = 0;
    virtual bool GetAttributes(HANDLE file, THidAttributes& attributes) = 0;
    virtual bool GetPreparsed(HANDLE file, TStandInPreparsed& preparsed) = 0;
    // HidP_GetUsageValue on an input report.
    virtual LONG GetUsageValue(const TStandInPreparsed& preparsed, USHORT usagePage, USHORT linkCollection,
                               USHORT usage, ULONG& value, const uint8_t* report, ULONG length) = 0;
    virtual bool GetFeature(HANDLE file, uint8_t* buffer, uint32_t length) = 0;
    virtual bool SetFeature(HANDLE file, const uint8_t* buffer, uint32_t length) = 0;
    virtual bool SetNumInputBuffers(HANDLE file, uint32_t count) = 0;
    virtual bool GetNumInputBuffers(HANDLE file, uint32_t& count) = 0;

    // The file calls on the interfaces: the stand-in opens and closes the real file and tells
    // the host, which refuses a device that is off the bus (an error code; 0 when opened);
    // reading a device's input is the host's alone.
    virtual DWORD Opened(HANDLE file, const std::string& path, DWORD access) = 0;
    virtual void Closing(HANDLE file) = 0;
    virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) = 0;
    virtual BOOL CancelIo(HANDLE file, OVERLAPPED* overlapped) = 0;

protected:
    ~IStandInHost() = default;
};

// Exported by every stand-in: the test hands itself over after the platform loaded them.
using TSetStandInHost = void (*)(IStandInHost* host);
constexpr const char* SetStandInHostEntry = "QzrStandIn_SetHost";
// Exported by the HID stand-in: preparsed data handed out and not freed yet.
using TOutstandingPreparsed = int (*)();
constexpr const char* OutstandingPreparsedEntry = "QzrStandIn_OutstandingPreparsed";

constexpr const char* StandInSetupApiName = "qzr-standin-setupapi.dll";
constexpr const char* StandInHidName = "qzr-standin-hid.dll";
constexpr const char* StandInFilesName = "qzr-standin-files.dll";

} // namespace qzr::test
