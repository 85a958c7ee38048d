#pragma once
// The devices behind the stand-in HID.dll and SetupApi.dll: each listed interface is a real
// file in a folder of the test's own, so the platform opens it with CreateFileA as it opens a
// HID interface, and the stand-ins find the device again from the file a handle belongs to.
// Another program holding a device exclusively is a handle opened without sharing (a handle
// opened for queries only still reaches the device, as on Windows); a device the system will
// not open at all is a folder in place of the file; a device that vanishes fails every call on
// its handles with ERROR_DEVICE_NOT_CONNECTED.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include "hid/sim/EmulatedPedals.h"
#include "tests/hid/windows/standins/StandInHost.h"

namespace qzr::test {

class TStandInBus : public IStandInHost {
public:
    TStandInBus();
    ~TStandInBus();
    TStandInBus(const TStandInBus&) = delete;
    TStandInBus& operator=(const TStandInBus&) = delete;

    // Lists the device under a new instance number and a device path that spells its ids.
    std::string Plug(std::shared_ptr<sim::TEmulatedHid> device);
    void Unplug(const sim::TEmulatedHid& device);
    void HoldExclusively(const sim::TEmulatedHid& device);
    void RefuseOpening(const sim::TEmulatedHid& device);
    // The broadcast Windows sends after a device-node change.
    static void BroadcastDeviceChange();
    // Dispatches this thread's window messages (the platform's window gets its broadcasts).
    static void DispatchWindowMessages();

    bool listingFails = false;
    int featureCalls = 0;

    // IStandInHost
    bool ListInterfaces(std::vector<TStandInInterface>& interfaces) override;
    bool GetAttributes(HANDLE file, THidAttributes& attributes) override;
    bool GetCaps(HANDLE file, THidCaps& caps) override;
    bool GetFeature(HANDLE file, uint8_t* buffer, uint32_t length) override;
    bool SetFeature(HANDLE file, const uint8_t* buffer, uint32_t length) override;
    bool SetNumInputBuffers(HANDLE file, uint32_t count) override;
    bool GetNumInputBuffers(HANDLE file, uint32_t& count) override;

private:
    struct TPlug {
        std::shared_ptr<sim::TEmulatedHid> device;
        std::string path;
        uint32_t instance = 0;
        bool present = true;
        HANDLE holder = INVALID_HANDLE_VALUE;
        uint32_t inputBuffers = 32;
    };
    TPlug* Find(const sim::TEmulatedHid& device);
    // The plug a handle was opened on, while its device answers; else none, with the last
    // error set as the HID class driver sets it.
    TPlug* Answering(HANDLE file);

    std::filesystem::path folder_;
    std::vector<TPlug> plugs_;
    uint32_t nextInstance_ = 1;
};

} // namespace qzr::test
