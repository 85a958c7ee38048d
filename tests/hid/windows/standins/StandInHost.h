#pragma once
// The stand-in HID.dll and SetupApi.dll answer every call by asking the test that loaded them:
// the test plays the devices, the DLLs only speak the libraries' calling conventions. A call
// that fails has set the thread's last error, as the real libraries do.
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

#include "hid/HidPlatform.h"

namespace qzr::test {

struct TStandInInterface {
    std::string devicePath;
    uint32_t deviceInstance = 0;
};

class IStandInHost {
public:
    // The present interfaces; false when the snapshot cannot be taken.
    virtual bool ListInterfaces(std::vector<TStandInInterface>& interfaces) = 0;
    virtual bool GetAttributes(HANDLE file, THidAttributes& attributes) = 0;
    virtual bool GetCaps(HANDLE file, THidCaps& caps) = 0;
    virtual bool GetFeature(HANDLE file, uint8_t* buffer, uint32_t length) = 0;
    virtual bool SetFeature(HANDLE file, const uint8_t* buffer, uint32_t length) = 0;
    virtual bool SetNumInputBuffers(HANDLE file, uint32_t count) = 0;
    virtual bool GetNumInputBuffers(HANDLE file, uint32_t& count) = 0;

protected:
    ~IStandInHost() = default;
};

// Exported by both stand-ins: the test hands itself over after the platform loaded them.
using TSetStandInHost = void (*)(IStandInHost* host);
constexpr const char* SetStandInHostEntry = "QzrStandIn_SetHost";
// Exported by the HID stand-in: preparsed data handed out and not freed yet.
using TOutstandingPreparsed = int (*)();
constexpr const char* OutstandingPreparsedEntry = "QzrStandIn_OutstandingPreparsed";

constexpr const char* StandInSetupApiName = "qzr-standin-setupapi.dll";
constexpr const char* StandInHidName = "qzr-standin-hid.dll";

} // namespace qzr::test
