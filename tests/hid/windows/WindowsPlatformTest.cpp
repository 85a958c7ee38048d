// The Windows HID platform against stand-in HID.dll, SetupApi.dll and file calls that the test
// hosts: run-time binding by name, the interface walk, opening with read-write and with
// query-only access, attributes and capabilities, the exact frames of the shared operations
// table, a device held exclusively by another program, one that vanishes, the device-change
// broadcast reaching the hidden window, input reports read into the live axes, and devices
// that come back on their port under the instance they had.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <windows.h>
#include <dbt.h>

#include "cli/hidinfo/HidinfoListing.h"
#include "hid/HidControllerClass.h"
#include "hid/HidInputReader.h"
#include "hid/windows/WindowsHidPlatform.h"
#include "tests/hid/windows/StandInBus.h"
#include "tests/support/PedalOperations.h"
#include "tests/support/WriteFaults.h"

namespace qzr {
namespace {

using sim::TEmulatedHid;
using sim::TEmulatedPedals;
using test::TStandInBus;

const windows::THidLibraryNames StandIns{test::StandInSetupApiName, test::StandInHidName, test::StandInFilesName};

class WindowsPlatformTest : public testing::Test {
protected:
    TStandInBus bus;
    test::TManualPoster poster;
    std::shared_ptr<TEmulatedHid> keyboard = std::make_shared<TEmulatedHid>(sim::MakeKeyboard());
    std::shared_ptr<TEmulatedPedals> pedals = std::make_shared<TEmulatedPedals>();
    std::unique_ptr<TWindowsHidPlatform> platform;
    std::unique_ptr<THidDeviceController> controller;

    void TearDown() override {
        controller.reset();
        platform.reset();
        EXPECT_EQ(OutstandingPreparsed(), 0) << "every preparsed data fetched is freed";
    }

    void Load(const windows::THidLibraryNames& names = StandIns) {
        platform = std::make_unique<TWindowsHidPlatform>(names);
        for (const char* name : {test::StandInSetupApiName, test::StandInHidName, test::StandInFilesName}) {
            if (HMODULE module = ::GetModuleHandleA(name))
                reinterpret_cast<test::TSetStandInHost>(
                    reinterpret_cast<void*>(::GetProcAddress(module, test::SetStandInHostEntry)))(&bus);
        }
    }
    static int OutstandingPreparsed() {
        HMODULE module = ::GetModuleHandleA(test::StandInHidName);
        if (!module) return 0;
        return reinterpret_cast<test::TOutstandingPreparsed>(
            reinterpret_cast<void*>(::GetProcAddress(module, test::OutstandingPreparsedEntry)))();
    }
    // The start-up listing on the platform, with the pedals checked out as the connection does.
    THidDevice* StartWithPedals() {
        controller = std::make_unique<THidDeviceController>(*platform, poster);
        return test::CheckOutPedals(*controller, [this] { Deliver(); });
    }
    // What the event loop does: the window's messages, then the posted work.
    void Deliver() {
        TStandInBus::DispatchWindowMessages();
        poster.RunPending();
    }
    // Delivers until `done` holds, at most `ms` of real time (the bus's timers are real).
    bool DeliverUntil(const std::function<bool()>& done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Deliver();
        }
        return true;
    }
    static bool Signalled(TWaitable waitable) {
        return ::WaitForSingleObject(reinterpret_cast<HANDLE>(waitable), 0) == WAIT_OBJECT_0;
    }
    static int64_t ValueOf(const THidInputReader& reader, uint16_t page, uint16_t usage) {
        const TLiveAxis* axis = reader.Axes().Find(page, usage);
        return axis && axis->received ? axis->value : -1;
    }
    int32_t PedalsIndex() const {
        for (int32_t i = 0; i < controller->Count(); ++i)
            if (controller->At(i).IsPluggedIn() && controller->At(i).VendorID() == TEmulatedPedals::PedalsVendorID)
                return i;
        return -1;
    }
};

TEST_F(WindowsPlatformTest, LibrariesAreBoundByNameAllOrNothing) {
    struct Case {
        const char* name;
        windows::THidLibraryNames names;
        bool present;
    };
    const Case cases[] = {
        {"both stand-ins", StandIns, true},
        {"no SetupApi", {"qzr-no-such-setupapi.dll", test::StandInHidName, test::StandInFilesName}, false},
        {"no HID", {test::StandInSetupApiName, "qzr-no-such-hid.dll", test::StandInFilesName}, false},
        {"HID without its entry points",
         {test::StandInSetupApiName, test::StandInSetupApiName, test::StandInFilesName}, false},
        {"file calls without their entry points",
         {test::StandInSetupApiName, test::StandInHidName, test::StandInHidName}, false},
    };
    bus.Plug(pedals);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.names);
        EXPECT_EQ(platform->ServicesPresent(), c.present);
        EXPECT_EQ(platform->NotificationWindow() != 0, c.present) << "a window only with the services";
        std::vector<THidInterface> interfaces;
        EXPECT_EQ(platform->EnumerateInterfaces(interfaces), c.present);
        EXPECT_EQ(interfaces.size(), c.present ? 1u : 0u);
        platform.reset();
    }
}

TEST_F(WindowsPlatformTest, WalksTheInterfaceClassWithIdsFromThePaths) {
    Load();
    const std::string keyboardPath = bus.Plug(keyboard);
    const std::string pedalsPath = bus.Plug(pedals);
    std::vector<THidInterface> interfaces;
    ASSERT_TRUE(platform->EnumerateInterfaces(interfaces));
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].instanceKey, "1");
    EXPECT_EQ(interfaces[0].devicePath, keyboardPath);
    EXPECT_EQ(interfaces[1].instanceKey, "2");
    EXPECT_EQ(interfaces[1].devicePath, pedalsPath);
    EXPECT_TRUE(interfaces[1].idsKnown);
    EXPECT_EQ(interfaces[1].vendorID, 0x16C0);
    EXPECT_EQ(interfaces[1].productID, 0x0612);

    bus.listingFails = true;
    EXPECT_FALSE(platform->EnumerateInterfaces(interfaces));
    EXPECT_TRUE(interfaces.empty());
}

TEST_F(WindowsPlatformTest, OpensIdentifiesAndQueriesTheCapabilities) {
    Load();
    const std::string path = bus.Plug(pedals);
    const THidHandle handle = platform->Open(path, true);
    ASSERT_NE(handle, InvalidHidHandle) << platform->LastError();
    THidAttributes attributes;
    ASSERT_TRUE(platform->GetAttributes(handle, attributes));
    EXPECT_EQ(attributes.VendorID, 0x16C0);
    EXPECT_EQ(attributes.ProductID, 0x0612);
    std::vector<uint8_t> preparsed;
    ASSERT_TRUE(platform->GetPreparsedData(handle, preparsed));
    EXPECT_EQ(OutstandingPreparsed(), 0) << "the capability record is taken out and the data freed";
    THidCaps caps;
    ASSERT_TRUE(platform->GetCaps(preparsed, caps));
    EXPECT_EQ(caps.FeatureReportByteLength, TEmulatedPedals::NormalFeatureLength);
    uint32_t buffers = 0;
    EXPECT_TRUE(platform->SetNumInputBuffers(handle, 64));
    EXPECT_TRUE(platform->GetNumInputBuffers(handle, buffers));
    EXPECT_EQ(buffers, 64u);
    platform->Close(handle);

    EXPECT_EQ(platform->Open(path + "-missing", true), InvalidHidHandle);
    EXPECT_EQ(platform->LastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(WindowsPlatformTest, EachOperationSendsExactlyItsFrames) {
    Load();
    bus.Plug(keyboard);
    for (const test::TPedalOperation& operation : test::PedalOperations()) {
        SCOPED_TRACE(operation.name);
        pedals = std::make_shared<TEmulatedPedals>();
        bus.Plug(pedals);
        THidDevice* device = StartWithPedals();
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->HasReadWriteAccess());
        const test::TOperationOutcome outcome = test::RunPedalOperation(operation, *device, *pedals);
        EXPECT_EQ(outcome.frames, operation.frames);
        EXPECT_EQ(outcome.reads, operation.reads);
        EXPECT_TRUE(outcome.messages.empty());
        controller.reset();
        bus.Unplug(*pedals);
    }
}

// The table of frame faults in a structure write: the HID class driver's answers (a failed
// request, ERROR_DEVICE_NOT_CONNECTED for pedals that left) lead to the same results as on
// the virtual pedals and on Linux's hidraw nodes.
TEST_F(WindowsPlatformTest, AFailedFrameEndsTheStructureWrite) {
    Load();
    for (const test::TWriteFault& fault : test::WriteFaults()) {
        SCOPED_TRACE(fault.name);
        pedals = std::make_shared<TEmulatedPedals>();
        bus.Plug(pedals);
        THidDevice* device = StartWithPedals();
        ASSERT_NE(device, nullptr);
        const test::TWriteFaultOutcome outcome = test::RunWriteFault(fault, *device, *pedals);
        EXPECT_EQ(outcome.result, fault.result);
        EXPECT_EQ(outcome.framesTaken, fault.framesTaken);
        EXPECT_EQ(outcome.held, outcome.expectedHeld);
        EXPECT_EQ(outcome.reboots, fault.reboots);
        EXPECT_TRUE(outcome.messages.empty());
        controller.reset();
        bus.Unplug(*pedals);
    }
}

// Another program holds the pedals exclusively: read-write access is refused, and the handle
// opened for queries only carries the feature reports, as Windows lets it.
TEST_F(WindowsPlatformTest, PedalsHeldByAnotherProgramAreUsedThroughAQueryOnlyHandle) {
    Load();
    bus.Plug(keyboard);
    const std::string path = bus.Plug(pedals);
    bus.HoldExclusively(*pedals);
    EXPECT_EQ(platform->Open(path, true), InvalidHidHandle);
    EXPECT_EQ(platform->LastError(), ERROR_SHARING_VIOLATION);
    THidDevice* device = StartWithPedals();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->HasReadWriteAccess());
    const test::TPedalOperation& readGlobal = test::PedalOperations().at(5);
    ASSERT_EQ(std::string(readGlobal.name), "read Global");
    const test::TOperationOutcome outcome = test::RunPedalOperation(readGlobal, *device, *pedals);
    EXPECT_EQ(outcome.frames, readGlobal.frames);
    EXPECT_EQ(outcome.reads, 1);

    std::ostringstream out, err;
    EXPECT_EQ(hidinfo::ListInterfaces(*platform, {}, hidinfo::ThisSystem(), out, err), hidinfo::ExitPedalsUsable);
    EXPECT_NE(out.str().find("  query-only  feature=17  <- rudder pedals"), std::string::npos) << out.str();
}

// Pedals the system will not open at all are told apart from absent ones, in Windows' words.
TEST_F(WindowsPlatformTest, PedalsThatCannotBeOpenedAreToldApart) {
    Load();
    bus.Plug(keyboard);
    bus.Plug(pedals);
    bus.RefuseOpening(*pedals);
    EXPECT_EQ(StartWithPedals(), nullptr);
    EXPECT_EQ(controller->Count(), 1);
    const TDeviceDiagnosis diagnosis =
        DiagnoseDevice(controller->LastListing(), TEmulatedPedals::PedalsVendorID, TEmulatedPedals::PedalsProductID);
    EXPECT_EQ(diagnosis.finding, TDeviceFinding::Unopenable);
    EXPECT_EQ(diagnosis.error, ERROR_ACCESS_DENIED);

    std::ostringstream out, err;
    EXPECT_EQ(hidinfo::ListInterfaces(*platform, {}, hidinfo::ThisSystem(), out, err), hidinfo::ExitPedalsUnusable);
    EXPECT_NE(out.str().find("16c0:0612  cannot be opened: "), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("(Windows error 5)"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Windows не даёт их открыть: доступ запрещён"), std::string::npos) << err.str();
    EXPECT_TRUE(pedals->Log().empty());
}

TEST_F(WindowsPlatformTest, ListingWithoutPedalsSaysTheyAreAbsent) {
    Load();
    bus.Plug(keyboard);
    std::ostringstream out, err;
    EXPECT_EQ(hidinfo::ListInterfaces(*platform, {}, hidinfo::ThisSystem(), out, err), hidinfo::ExitPedalsAbsent);
    EXPECT_NE(err.str().find("Педали не найдены. Подключите их к USB-порту компьютера."), std::string::npos)
        << err.str();
}

// The pedals vanish: their handle fails with the system's reason, and the broadcast that
// follows reaches the controller through the hidden window, which unplugs them.
TEST_F(WindowsPlatformTest, VanishingPedalsAreNoticedThroughTheBroadcast) {
    Load();
    bus.Plug(keyboard);
    bus.Plug(pedals);
    THidDevice* device = StartWithPedals();
    ASSERT_NE(device, nullptr);
    int changes = 0;
    controller->OnDeviceChange = [&](THidDeviceController&) { ++changes; };
    std::vector<uint8_t> frame = test::CommandFrame(cmdCalibrStart, 0);
    ASSERT_TRUE(device->SetFeatureReport(frame.data(), int32_t(frame.size())));

    bus.Unplug(*pedals);
    EXPECT_FALSE(device->SetFeatureReport(frame.data(), int32_t(frame.size())));
    EXPECT_EQ(platform->LastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(device->IsPluggedIn()) << "nothing is known before the broadcast";

    TStandInBus::BroadcastDeviceChange();
    Deliver();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(device->IsPluggedIn());
    EXPECT_FALSE(device->HasOpenFile());
}

TEST_F(WindowsPlatformTest, OnlyDevNodesChangedBroadcastsCount) {
    Load();
    bus.Plug(pedals);
    ASSERT_NE(StartWithPedals(), nullptr);
    int changes = 0;
    controller->OnDeviceChange = [&](THidDeviceController&) { ++changes; };
    bus.Plug(keyboard);
    ::PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    Deliver();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller->Count(), 1);
    TStandInBus::BroadcastDeviceChange();
    Deliver();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->Count(), 2);
}

// The pedals' axes through the overlapped reads: the event is signalled exactly while a report
// or the pedals' departure waits, reports queued meanwhile are all read, the departure ends
// the reader, and the pedals back on their port are read again through the same path.
TEST_F(WindowsPlatformTest, InputReportsReachTheLiveAxesUntilThePedalsGoAndAfterTheyReturn) {
    Load();
    bus.Plug(keyboard);
    const std::string path = bus.Plug(pedals);
    ASSERT_TRUE(platform->InputReportsSupported());
    THidInputReader reader(*platform);
    ASSERT_TRUE(reader.Open(path)) << platform->LastError();
    ASSERT_EQ(reader.Axes().Axes().size(), 3u);
    EXPECT_EQ(StandardAxisName(reader.Axes().Axes()[0].field.usagePage, reader.Axes().Axes()[0].field.usage), "Rudder");
    const TWaitable event = reader.Fd();
    ASSERT_NE(event, NoWaitable);
    EXPECT_FALSE(Signalled(event)) << "nothing sent yet";
    EXPECT_EQ(reader.Drain().reports, 0);

    pedals->SetAxes(0x0800, 0x0155, 0x03FF);
    EXPECT_TRUE(Signalled(event));
    THidInputReader::TDrainResult drained = reader.Drain();
    EXPECT_EQ(drained.reports, 1);
    EXPECT_TRUE(drained.changed);
    EXPECT_EQ(ValueOf(reader, SimulationControlsPage, 0xBA), 0x0800);
    EXPECT_EQ(ValueOf(reader, GenericDesktopPage, 0x33), 0x0155);
    EXPECT_EQ(ValueOf(reader, GenericDesktopPage, 0x34), 0x03FF);
    EXPECT_FALSE(Signalled(event)) << "the next read is outstanding";

    for (uint16_t rudder : {0x0100, 0x0200, 0x0FFF}) pedals->SetAxes(rudder, 0, 1);
    EXPECT_TRUE(Signalled(event));
    drained = reader.Drain();
    EXPECT_EQ(drained.reports, 3) << "the reports that waited in the handle's buffer";
    EXPECT_EQ(ValueOf(reader, SimulationControlsPage, 0xBA), 0x0FFF);
    EXPECT_EQ(ValueOf(reader, GenericDesktopPage, 0x34), 1);

    bus.Unplug(*pedals);
    EXPECT_TRUE(Signalled(event)) << "the outstanding read ends with the pedals' departure";
    drained = reader.Drain();
    EXPECT_TRUE(drained.gone);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(platform->LastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(reader.Open(path)) << "nothing to open while the pedals are away";
    EXPECT_EQ(platform->LastError(), ERROR_FILE_NOT_FOUND);

    bus.Replug(*pedals);
    ASSERT_TRUE(reader.Open(path)) << platform->LastError();
    pedals->SetAxes(0x0123, 0x0045, 0x0067);
    ASSERT_TRUE(Signalled(reader.Fd()));
    EXPECT_EQ(reader.Drain().reports, 1);
    EXPECT_EQ(ValueOf(reader, SimulationControlsPage, 0xBA), 0x0123);
    EXPECT_EQ(ValueOf(reader, GenericDesktopPage, 0x33), 0x0045);
    reader.Close();
    EXPECT_EQ(bus.readsOutstandingAtClose, 0) << "the read is cancelled and waited for before the close";
    EXPECT_EQ(pedals->Log().size(), 0u) << "reading input sends the pedals nothing";
}

TEST_F(WindowsPlatformTest, DevicesWithoutInputValuesGiveNoInput) {
    Load();
    const std::string path = bus.Plug(keyboard);   // keys and modifiers: arrays and buttons only
    std::vector<uint8_t> descriptor;
    EXPECT_EQ(platform->OpenInput(path, descriptor), InvalidHidHandle);
    EXPECT_EQ(platform->OpenInput(path + "-missing", descriptor), InvalidHidHandle);
    EXPECT_EQ(platform->LastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OutstandingPreparsed(), 0);
}

// Windows keeps a device's instance when it comes back on its port, and both broadcasts come
// after the return: the checked-out pedals' open handle still reaches the plug that went, so
// they are unplugged and the plug under the same key arrives as a new entry. Telling that
// sends the pedals nothing; entries without an open handle stay as they are.
TEST_F(WindowsPlatformTest, PedalsBackOnTheirPortUnderTheSameInstanceArriveAsNewEntry) {
    Load();
    bus.Plug(keyboard);
    bus.Plug(pedals);
    THidDevice* device = StartWithPedals();
    ASSERT_NE(device, nullptr);
    THidDevice* keyboardEntry = &controller->At(0);
    std::set<const THidDevice*> removed;
    int arrivals = 0;
    controller->OnRemoval = [&](THidDevice& gone) { removed.insert(&gone); };
    controller->OnArrival = [&](THidDevice&) { ++arrivals; };
    std::vector<uint8_t> frame = test::CommandFrame(cmdCalibrStart, 0);
    ASSERT_TRUE(device->SetFeatureReport(frame.data(), int32_t(frame.size())));
    ASSERT_TRUE(device->HasOpenFile());
    const std::string key = device->PnPInfo().DeviceInstance;

    TStandInBus::BroadcastDeviceChange();
    Deliver();
    EXPECT_TRUE(device->IsPluggedIn()) << "a change while the pedals stay is no departure";
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(arrivals, 0);

    bus.Replug(*pedals);
    TStandInBus::BroadcastDeviceChange();
    TStandInBus::BroadcastDeviceChange();
    const int featureCalls = bus.featureCalls;
    const size_t logged = pedals->Log().size();
    Deliver();
    EXPECT_FALSE(device->IsPluggedIn());
    EXPECT_EQ(removed, std::set<const THidDevice*>{device});
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(bus.featureCalls, featureCalls) << "no feature report to tell a stale handle";
    EXPECT_EQ(pedals->Log().size(), logged);
    const int32_t index = PedalsIndex();
    ASSERT_GE(index, 0);
    THidDevice& back = controller->At(index);
    EXPECT_NE(&back, device);
    EXPECT_EQ(back.PnPInfo().DeviceInstance, key) << "the instance Windows kept";
    EXPECT_EQ(&controller->At(0), keyboardEntry);
    EXPECT_TRUE(keyboardEntry->IsPluggedIn());
    EXPECT_TRUE(back.SetFeatureReport(frame.data(), int32_t(frame.size()))) << "the new entry reaches the pedals";
}

// The pedals reboot on the reboot command: off the bus at once, back on their port a moment
// later under the same instance, and only then both broadcasts.
TEST_F(WindowsPlatformTest, RebootedPedalsReturnUnderTheSameInstanceInOneBurst) {
    Load();
    bus.Plug(pedals);
    bus.rebootDelayMs = 50;
    THidDevice* device = StartWithPedals();
    ASSERT_NE(device, nullptr);
    const std::string key = device->PnPInfo().DeviceInstance;
    std::vector<uint8_t> frame = test::CommandFrame(cmdReboot, 0);
    ASSERT_TRUE(device->SetFeatureReport(frame.data(), int32_t(frame.size())));
    ASSERT_EQ(pedals->Reboots(), 1);
    EXPECT_FALSE(device->GetFeatureReport(frame.data(), int32_t(frame.size())));
    EXPECT_EQ(platform->LastError(), ERROR_DEVICE_NOT_CONNECTED);
    Deliver();
    EXPECT_TRUE(device->IsPluggedIn()) << "no broadcast while the pedals are away";

    ASSERT_TRUE(DeliverUntil([&] { return !device->IsPluggedIn(); }));
    const int32_t index = PedalsIndex();
    ASSERT_GE(index, 0);
    EXPECT_EQ(controller->At(index).PnPInfo().DeviceInstance, key);
    EXPECT_EQ(controller->At(index).PnPInfo().DevicePath, device->PnPInfo().DevicePath);
}

} // namespace
} // namespace qzr
