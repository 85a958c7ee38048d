// The Windows HID platform against stand-in HID.dll and SetupApi.dll that the test hosts:
// run-time binding by name, the interface walk, opening with read-write and with query-only
// access, attributes and capabilities, the exact frames of the shared operations table, a
// device held exclusively by another program, one that vanishes, and the device-change
// broadcast reaching the hidden window.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <windows.h>
#include <dbt.h>

#include "cli/hidinfo/HidinfoListing.h"
#include "hid/HidControllerClass.h"
#include "hid/windows/WindowsHidPlatform.h"
#include "tests/hid/windows/StandInBus.h"
#include "tests/support/PedalOperations.h"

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

} // namespace
} // namespace qzr
