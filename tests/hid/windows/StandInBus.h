#pragma once
// The devices behind the stand-in HID.dll, SetupApi.dll and file calls: each listed interface
// is a real file in a folder of the test's own, so opening it meets the system's sharing rules
// as opening a HID interface does, and the stand-ins know every handle the platform opened.
// Another program holding a device exclusively is a handle opened without sharing (a handle
// opened for queries only still reaches the device, as on Windows); a device the system will
// not open at all is a folder in place of the file; a device that vanishes fails every call on
// its handles with ERROR_DEVICE_NOT_CONNECTED.
//
// As on Windows, a device that comes back on the same port (a re-plug, or the pedals' reboot)
// keeps its instance and its path, while the handles opened before stay with the plug that
// has gone; and the removal and the arrival are announced together, after both happened.
// Input reports wait in each reading handle's buffer until an overlapped read takes them.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
    // Takes the device off the bus: its handles fail, its outstanding reads end failed; a
    // device rebooting stays away.
    void Unplug(const sim::TEmulatedHid& device);
    // Puts the device back on the port it was last plugged into: same instance, same path.
    void Replug(const sim::TEmulatedHid& device);
    void HoldExclusively(const sim::TEmulatedHid& device);
    void RefuseOpening(const sim::TEmulatedHid& device);
    // The stand-ins' names, for the platform to load in place of the system's libraries.
    static windows::THidLibraryNames Libraries();
    // Serves the stand-ins loaded so far (the platform loads them as it starts).
    void ServeLoadedStandIns();
    // The broadcast Windows sends after a device-node change.
    static void BroadcastDeviceChange();
    // Dispatches this thread's window messages (the platform's window gets its broadcasts, the
    // bus its timers).
    static void DispatchWindowMessages();

    bool listingFails = false;
    int featureCalls = 0;
    int readsOutstandingAtClose = 0;   // handles closed while a read was still outstanding
    // How long the rebooting pedals stay off the bus.
    uint32_t rebootDelayMs = 300;

    // IStandInHost
    bool ListInterfaces(std::vector<TStandInInterface>& interfaces) override;
    bool GetAttributes(HANDLE file, THidAttributes& attributes) override;
    bool GetPreparsed(HANDLE file, TStandInPreparsed& preparsed) override;
    LONG GetUsageValue(const TStandInPreparsed& preparsed, USHORT usagePage, USHORT linkCollection,
                       USHORT usage, ULONG& value, const uint8_t* report, ULONG length) override;
    bool GetFeature(HANDLE file, uint8_t* buffer, uint32_t length) override;
    bool SetFeature(HANDLE file, const uint8_t* buffer, uint32_t length) override;
    bool SetNumInputBuffers(HANDLE file, uint32_t count) override;
    bool GetNumInputBuffers(HANDLE file, uint32_t& count) override;
    DWORD Opened(HANDLE file, const std::string& path, DWORD access) override;
    void Closing(HANDLE file) override;
    BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) override;
    BOOL CancelIo(HANDLE file, OVERLAPPED* overlapped) override;

private:
    struct TPlug {
        std::shared_ptr<sim::TEmulatedHid> device;
        std::string path;
        uint32_t instance = 0;
        uint32_t generation = 1;   // grows at every return to the port
        bool present = true;
        HANDLE holder = INVALID_HANDLE_VALUE;
        uint32_t inputBuffers = 32;
    };
    struct TRead {
        OVERLAPPED* overlapped = nullptr;
        void* buffer = nullptr;
        DWORD size = 0;
    };
    struct TOpenFile {
        size_t plug = 0;
        uint32_t generation = 0;
        bool reads = false;
        std::optional<TRead> read;
        std::deque<std::vector<uint8_t>> reports;
    };

    TPlug* Find(const sim::TEmulatedHid& device);
    // The plug a handle was opened on, while that plug answers; else none, with the last
    // error set as the HID class driver sets it.
    TPlug* Answering(HANDLE file);
    void Leave(size_t plug);
    void Return(size_t plug);
    void Wire(size_t plug);
    void DeliverInput(size_t plug, const std::vector<uint8_t>& report);
    static void Complete(TRead& read, LONG status, const std::vector<uint8_t>& report = {});
    static LRESULT CALLBACK TimerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::filesystem::path folder_;
    std::vector<TPlug> plugs_;
    std::map<HANDLE, TOpenFile> files_;
    uint32_t nextInstance_ = 1;
    HWND timerWindow_ = nullptr;   // its timers bring rebooted pedals back
};

} // namespace qzr::test
