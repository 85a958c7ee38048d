/*
 * Exercises THidDeviceController on a simulated platform whose notifications wait in a manual
 * poster until RunPending runs them. The start-up announcement enumerates only when that posted
 * work runs, and each later device-change notification compares a fresh snapshot of interfaces
 * with the listed entries by instance key. Removals are announced from the last entry back and
 * arrivals in snapshot order. Entries are offered through OnEnumerate and checked out by index.
 * The tests also follow when THidDevice opens and closes its file, how its construction fails, and
 * what the controller does when a handler throws, a snapshot fails, or it is destroyed with work
 * still queued.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "hid/sim/SimulatedPlatform.h"
#include "tests/support/FakeServices.h"

namespace qzr {
namespace {

using sim::TEmulatedHid;
using sim::TEmulatedPedals;
using sim::TOpenRefusal;
using sim::TSimulatedPlatform;

// A controller on the simulated platform, with handlers that record what they are told.
class HidControllerTest : public ::testing::Test {
protected:
    // Holds posted work until RunPending runs it, so each test decides when the loop turns.
    test::TManualPoster poster;
    TSimulatedPlatform platform{poster};
    // Declared after platform and poster, so it is destroyed before the objects it was built on.
    std::unique_ptr<THidDeviceController> HidCtl;

    // Filled by the handlers below: announcements counted, arrival and removal keys and offered
    // indices kept in order.
    int changes = 0;
    std::vector<std::string> arrivals;
    std::vector<std::string> removals;
    std::vector<int32_t> offered;
    // When set, OnEnumerate checks out each entry it is offered.
    bool checkOutOffered = true;

    void CreateController() {
        HidCtl = std::make_unique<THidDeviceController>(platform, poster);
        HidCtl->OnDeviceChange = [this](THidDeviceController&) { ++changes; };
        HidCtl->OnArrival = [this](THidDevice& d) {
            // Arrival and removal handlers must run while the device reports itself in a handler.
            EXPECT_TRUE(d.IsInHandler());
            arrivals.push_back(d.PnPInfo().DeviceInstance);
        };
        HidCtl->OnRemoval = [this](THidDevice& d) {
            EXPECT_TRUE(d.IsInHandler());
            removals.push_back(d.PnPInfo().DeviceInstance);
        };
        HidCtl->OnEnumerate = [this](THidDevice& d, int32_t idx) {
            EXPECT_TRUE(d.IsInHandler());
            offered.push_back(idx);
            if (checkOutOffered) {
                THidDevice* out = nullptr;
                HidCtl->CheckOutAt(idx, out);
            }
            // Returning true lets the offer go on to the next entry.
            return true;
        };
    }

    // Start-up: controller built, event loop run, every device offered and checked out.
    void StartAndCheckOutAll() {
        CreateController();
        // Runs the queued start-up announcement, which enumerates and lists the devices.
        poster.RunPending();
        HidCtl->OfferDevices();
        // Drops the start-up offers so that later checks see only new ones.
        offered.clear();
    }

    std::vector<std::string> ListedInstances() const {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < HidCtl->Count(); ++i)
            keys.push_back(HidCtl->At(i).PnPInfo().DeviceInstance);
        return keys;
    }
};

TEST_F(HidControllerTest, StartUpAnnouncementRunsOnlyWhenTheLoopRuns) {
    struct Case { const char* name; int devices; };
    for (Case c : {Case{"no HID device", 0}, Case{"two HID devices", 2}}) {
        SCOPED_TRACE(c.name);
        HidCtl.reset();
        changes = 0;
        test::TManualPoster localPoster;
        TSimulatedPlatform localPlatform(localPoster);
        for (int i = 0; i < c.devices; ++i)
            localPlatform.PlugKeyboard();
        // Construction alone neither enumerates nor announces; the work waits in the local poster.
        THidDeviceController ctl(localPlatform, localPoster);
        ctl.OnDeviceChange = [this](THidDeviceController&) { ++changes; };
        EXPECT_EQ(localPlatform.EnumerationCount(), 0);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(ctl.Count(), 0);

        localPoster.RunPending();
        EXPECT_EQ(changes, 1);
        // -1 is the parameter the start-up announcement carries.
        EXPECT_EQ(ctl.LastAnnouncementParameter(), -1);
        EXPECT_EQ(ctl.Count(), c.devices);
        EXPECT_EQ(ctl.OfferDevices(), c.devices ? 1 : 0) << "without OnEnumerate the first offer stops";
        ctl.OnEnumerate = [](THidDevice&, int32_t) { return true; };
        EXPECT_EQ(ctl.OfferDevices(), c.devices);
        EXPECT_FALSE(ctl.InChange());
    }
}

// Without device services the controller posts nothing and lists nothing, and even an explicit
// DevNodesChanged is not acted on.
TEST_F(HidControllerTest, ServicesMissingMeansNoAnnouncementAndNoDevices) {
    platform.servicesPresent = false;
    platform.PlugPedals();
    CreateController();
    EXPECT_TRUE(poster.queue.empty());
    platform.PlugKeyboard();
    poster.RunPending();
    HidCtl->HandleDeviceChangeMessage(DevNodesChanged, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(HidCtl->Count(), 0);
    EXPECT_TRUE(arrivals.empty());
}

TEST_F(HidControllerTest, ChangeThatAddsOrRemovesNothingIsNotAnnounced) {
    platform.PlugKeyboard();
    platform.PlugMouse();
    StartAndCheckOutAll();
    ASSERT_EQ(changes, 1);
    THidDevice* first = &HidCtl->At(0);
    int enumerations = platform.EnumerationCount();

    // The snapshot is taken once more, but every fresh copy matches a listed entry by key and is
    // discarded with its file closed, so nothing is announced.
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(platform.EnumerationCount(), enumerations + 1) << "the comparison ran";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(HidCtl->Count(), 2);
    EXPECT_EQ(&HidCtl->At(0), first) << "the fresh copy of a known interface is thrown away";
    EXPECT_EQ(arrivals.size(), 2u);
    EXPECT_TRUE(removals.empty());
    EXPECT_EQ(platform.OpenHandleCount(), 0) << "thrown-away copies left files open";
}

TEST_F(HidControllerTest, OtherDeviceChangeEventsAreIgnored) {
    platform.PlugKeyboard();
    CreateController();
    poster.RunPending();
    int enumerations = platform.EnumerationCount();
    // None of these other event codes starts a comparison.
    for (uint32_t event : {0x8000u, 0x8004u, 0x0018u}) {
        HidCtl->HandleDeviceChangeMessage(event, 0);
        EXPECT_EQ(platform.EnumerationCount(), enumerations) << "event " << event;
    }
}

// A checked-out entry that goes stays listed as unplugged and is reported removed again at every
// later announcement, while OfferDevices skips it and offers only index 1.
TEST_F(HidControllerTest, GoneCheckedOutDeviceIsRemovedAgainAtEveryAnnouncement) {
    auto pedals = platform.PlugPedals();
    platform.PlugKeyboard();
    StartAndCheckOutAll();
    std::string pedalsKey = platform.InstanceKeyOf(*pedals);
    THidDevice* pedalsEntry = &HidCtl->At(0);
    ASSERT_EQ(pedalsEntry->PnPInfo().DeviceInstance, pedalsKey);

    platform.Unplug(*pedals);
    poster.RunPending();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(removals, std::vector<std::string>{pedalsKey});
    EXPECT_EQ(HidCtl->Count(), 2) << "a checked-out entry stays in the list";
    EXPECT_EQ(&HidCtl->At(0), pedalsEntry);
    EXPECT_FALSE(pedalsEntry->IsPluggedIn());
    EXPECT_EQ(HidCtl->UnpluggedCount(), 1);
    EXPECT_EQ(HidCtl->CheckedOutCount(), 1);
    EXPECT_EQ(HidCtl->CheckedInCount(), 0);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        platform.NotifyUnrelatedChange();
        poster.RunPending();
        EXPECT_EQ(changes, 2 + round);
        EXPECT_EQ(removals.size(), size_t(1 + round));
        EXPECT_EQ(removals.back(), pedalsKey);
    }
    EXPECT_TRUE(HidCtl->OfferDevices() == 1 && offered == std::vector<int32_t>{1})
        << "a gone entry must not be offered";
}

// An entry that was never checked out is destroyed on removal, so later comparisons find nothing
// to remove again.
TEST_F(HidControllerTest, RemovedDeviceNotCheckedOutLeavesTheList) {
    auto keyboard = platform.PlugKeyboard();
    auto mouse = platform.PlugMouse();
    CreateController();
    poster.RunPending();
    std::string mouseKey = platform.InstanceKeyOf(*mouse);

    platform.Unplug(*keyboard);
    poster.RunPending();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ListedInstances(), std::vector<std::string>{mouseKey});

    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(changes, 2) << "a destroyed entry is not removed again";
}

TEST_F(HidControllerTest, RemovalsRunFromTheLastEntryBack) {
    auto a = platform.PlugKeyboard();
    auto b = platform.PlugMouse();
    auto c = platform.PlugPedals();
    std::vector<std::string> keys = {platform.InstanceKeyOf(*a), platform.InstanceKeyOf(*b),
                                     platform.InstanceKeyOf(*c)};
    StartAndCheckOutAll();
    // Two unplugs post two notifications; each comparison removes c before a, and because both are
    // checked out the second run reports both again.
    platform.Unplug(*a);
    platform.Unplug(*c);
    poster.RunPending();
    ASSERT_EQ(removals.size(), 4u) << "the second notification removes both again";
    EXPECT_EQ(removals, (std::vector<std::string>{keys[2], keys[0], keys[2], keys[0]}));
}

TEST_F(HidControllerTest, ReplugIsANewEntryAtTheEnd) {
    auto pedals = platform.PlugPedals();
    platform.PlugKeyboard();
    StartAndCheckOutAll();
    std::string firstKey = platform.InstanceKeyOf(*pedals);

    platform.Unplug(*pedals);
    // Plugging back gives a new key, so the old entry stays at 0 unplugged, the new one goes at 2,
    // and offers skip index 0.
    platform.Plug(pedals);
    std::string secondKey = platform.InstanceKeyOf(*pedals);
    ASSERT_NE(firstKey, secondKey);
    poster.RunPending();   // two notifications: the second finds nothing new but the gone entry

    ASSERT_EQ(HidCtl->Count(), 3);
    EXPECT_EQ(HidCtl->At(0).PnPInfo().DeviceInstance, firstKey);
    EXPECT_FALSE(HidCtl->At(0).IsPluggedIn());
    EXPECT_EQ(HidCtl->At(2).PnPInfo().DeviceInstance, secondKey);
    EXPECT_TRUE(HidCtl->At(2).IsPluggedIn());
    EXPECT_EQ(arrivals.back(), secondKey);

    EXPECT_EQ(HidCtl->OfferDevices(), 2);
    EXPECT_EQ(offered, (std::vector<int32_t>{1, 2}));
}

// Windows keeps a device's instance when it comes back on its port, and may announce the
// removal and the arrival only after both: an entry whose open handle reaches the plug that
// went counts as removed, and the plug under the same key arrives as a new entry. Telling it
// costs no feature report; an entry without an open handle has nothing to tell and stays.
TEST_F(HidControllerTest, PlugBackUnderTheSameKeyIsRemovalAndArrivalWhenTheHandleIsStale) {
    // Makes replugged devices come back under their old instance keys.
    platform.keepInstanceKeys = true;
    auto pedals = platform.PlugPedals();
    auto keyboard = platform.PlugKeyboard();
    StartAndCheckOutAll();
    THidDevice& first = HidCtl->At(0);
    // Only the pedals' entry holds an open file; the keyboard's has none to tell by.
    ASSERT_TRUE(first.EnsureOpen());
    const std::string key = first.PnPInfo().DeviceInstance;
    const std::string keyboardKey = HidCtl->At(1).PnPInfo().DeviceInstance;
    arrivals.clear();

    platform.Unplug(*pedals);
    platform.Unplug(*keyboard);
    platform.Plug(pedals);
    platform.Plug(keyboard);
    ASSERT_EQ(platform.InstanceKeyOf(*pedals), key);
    ASSERT_EQ(platform.InstanceKeyOf(*keyboard), keyboardKey);
    const int featureCalls = platform.FeatureCallCount();
    poster.RunPending();

    EXPECT_FALSE(first.IsPluggedIn());
    EXPECT_FALSE(first.HasOpenFile());
    EXPECT_EQ(arrivals, std::vector<std::string>{key});
    EXPECT_EQ(removals.front(), key);
    // The pedals' key is now listed twice: the old unplugged entry at 0 and the new one at 2, with
    // the keyboard's entry kept at 1.
    EXPECT_EQ(ListedInstances(), (std::vector<std::string>{key, keyboardKey, key}));
    EXPECT_TRUE(HidCtl->At(1).IsPluggedIn()) << "no open handle: the entry stays";
    EXPECT_TRUE(HidCtl->At(2).IsPluggedIn());
    EXPECT_EQ(platform.FeatureCallCount(), featureCalls);

    THidDevice* back = nullptr;
    // A handle opened on the new entry reaches the present plug, so the next notification neither
    // removes it nor announces a new arrival.
    ASSERT_TRUE(HidCtl->CheckOutAt(2, back));
    ASSERT_TRUE(back->EnsureOpen());
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_TRUE(back->IsPluggedIn()) << "a handle to the present plug is current";
    EXPECT_EQ(arrivals.size(), 1u);
}

// A platform that lists its first interface twice in every snapshot.
class TDoublingPlatform : public TSimulatedPlatform {
public:
    using TSimulatedPlatform::TSimulatedPlatform;
    // Appends a copy of the first interface after the real listing, only when enumeration
    // succeeded and found something.
    bool EnumerateInterfaces(std::vector<THidInterface>& interfaces) override {
        const bool listed = TSimulatedPlatform::EnumerateInterfaces(interfaces);
        if (listed && !interfaces.empty())
            interfaces.push_back(interfaces.front());
        return listed;
    }
};

// Duplicates are looked for among the plugged-in entries of the list only: an interface listed
// twice in one snapshot arrives twice, and both entries are known from then on.
TEST_F(HidControllerTest, InterfaceListedTwiceInOneSnapshotArrivesTwiceThenStaysKnown) {
    test::TManualPoster localPoster;
    TDoublingPlatform doubling(localPoster);
    auto keyboard = doubling.PlugKeyboard();
    auto mouse = doubling.PlugMouse();
    const std::string keyboardKey = doubling.InstanceKeyOf(*keyboard);
    const std::string mouseKey = doubling.InstanceKeyOf(*mouse);
    THidDeviceController controller(doubling, localPoster);
    int localChanges = 0;
    controller.OnDeviceChange = [&](THidDeviceController&) { ++localChanges; };
    localPoster.RunPending();
    auto listed = [&controller] {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < controller.Count(); ++i)
            keys.push_back(controller.At(i).PnPInfo().DeviceInstance);
        return keys;
    };
    // The copy is appended after the mouse, as a second entry under the keyboard's key.
    EXPECT_EQ(listed(), (std::vector<std::string>{keyboardKey, mouseKey, keyboardKey}));

    doubling.NotifyUnrelatedChange();
    localPoster.RunPending();
    EXPECT_EQ(localChanges, 1) << "both copies are matched by the one present key";
    EXPECT_EQ(controller.Count(), 3);

    // One unplug removes both keyboard entries in a single announcement.
    doubling.Unplug(*keyboard);
    localPoster.RunPending();
    EXPECT_EQ(localChanges, 2);
    EXPECT_EQ(listed(), std::vector<std::string>{mouseKey})
        << "both keyboard entries leave; both copies of the mouse in the snapshot are known";
}

// Kept, gone and new entries among many: the list keeps its order, removals run from the last
// entry back, arrivals are appended in the order of the snapshot.
TEST_F(HidControllerTest, ComparisonAmongManyInterfacesKeepsTheOrders) {
    std::vector<std::shared_ptr<TEmulatedHid>> devices;
    // 40 devices alternate keyboard and mouse; those with i % 7 == 3, that is 3, 10, 17, 24, 31
    // and 38, are unplugged and 3 keyboards added.
    for (int i = 0; i < 40; ++i)
        devices.push_back(i % 2 ? platform.PlugMouse() : platform.PlugKeyboard());
    CreateController();
    poster.RunPending();
    std::vector<std::string> expectedList, expectedRemovals;
    // Removals are expected from index 38 down to 3.
    for (int i = 39; i >= 0; --i)
        if (i % 7 == 3)
            expectedRemovals.push_back(platform.InstanceKeyOf(*devices[size_t(i)]));
    for (int i = 0; i < 40; ++i)
        if (i % 7 != 3)
            expectedList.push_back(platform.InstanceKeyOf(*devices[size_t(i)]));
    for (int i = 0; i < 40; ++i)
        if (i % 7 == 3)
            platform.Unplug(*devices[size_t(i)]);
    std::vector<std::string> expectedArrivals;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(platform.PlugKeyboard());
        expectedArrivals.push_back(platform.InstanceKeyOf(*devices.back()));
    }
    expectedList.insert(expectedList.end(), expectedArrivals.begin(), expectedArrivals.end());
    arrivals.clear();

    // Called directly, DeviceChange runs one comparison without the poster, so all six removals
    // and three arrivals come in one pass.
    HidCtl->DeviceChange();
    EXPECT_EQ(removals, expectedRemovals);
    EXPECT_EQ(arrivals, expectedArrivals);
    EXPECT_EQ(ListedInstances(), expectedList);
}

TEST_F(HidControllerTest, CheckOutAtOutOfRangeOrTwiceGivesNoDevice) {
    platform.PlugKeyboard();
    platform.PlugMouse();
    CreateController();
    poster.RunPending();
    ASSERT_EQ(HidCtl->CheckedInCount(), 2);

    THidDevice* dummy = &HidCtl->At(0);
    struct Case { const char* name; int32_t index; bool result; };
    const Case cases[] = {
        {"below the list", -1, false},
        {"at the count", 2, false},
        {"first check-out", 1, true},
        {"already checked out", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting out at a real entry shows that a failure sets out to nullptr and does not leave
        // it unchanged.
        THidDevice* out = dummy;
        EXPECT_EQ(HidCtl->CheckOutAt(c.index, out), c.result);
        EXPECT_EQ(out, c.result ? &HidCtl->At(c.index) : nullptr);
    }
    EXPECT_TRUE(HidCtl->At(1).IsCheckedOut());
    EXPECT_FALSE(HidCtl->At(0).IsCheckedOut());
    EXPECT_EQ(HidCtl->CheckedOutCount(), 1);
    EXPECT_EQ(HidCtl->CheckedInCount(), 1);
}

TEST_F(HidControllerTest, OfferDevicesStopsAtTheEntryThatSaysStop) {
    for (int i = 0; i < 3; ++i)
        platform.PlugKeyboard();
    CreateController();
    poster.RunPending();
    HidCtl->OnEnumerate = [this](THidDevice&, int32_t idx) {
        offered.push_back(idx);
        return idx != 1;
    };
    // The count includes the entry that said stop: indices 0 and 1 are offered, so 2.
    EXPECT_EQ(HidCtl->OfferDevices(), 2);
    EXPECT_EQ(offered, (std::vector<int32_t>{0, 1}));
}

TEST_F(HidControllerTest, FilesAreClosedAfterAnOfferAndAfterQueryCaps) {
    auto pedals = platform.PlugPedals();
    auto keyboard = platform.PlugKeyboard();
    CreateController();
    poster.RunPending();

    THidDevice* kept = nullptr;
    // Inside the handler any device can open its file; QueryCaps on the checked-out pedals opens
    // and closes a file of its own.
    HidCtl->OnEnumerate = [&](THidDevice& d, int32_t idx) {
        if (d.VendorID() != TEmulatedPedals::PedalsVendorID) {
            EXPECT_TRUE(d.EnsureOpen()) << "a device is usable inside the handler";
        } else {
            HidCtl->CheckOutAt(idx, kept);
            THidCaps caps;
            kept->QueryCaps(caps);
            EXPECT_EQ(caps.FeatureReportByteLength, 17);
            EXPECT_FALSE(kept->HasOpenFile()) << "QueryCaps closes the file it opened";
        }
        return true;
    };
    HidCtl->OfferDevices();
    ASSERT_NE(kept, nullptr);
    // After the offer, the keyboard, which was not checked out, has its file closed and can no
    // longer open.
    EXPECT_FALSE(HidCtl->At(1).HasOpenFile()) << "offered and not checked out";
    EXPECT_FALSE(HidCtl->At(1).IsAccessible());
    EXPECT_FALSE(HidCtl->At(1).EnsureOpen());
    EXPECT_EQ(platform.OpenHandleCount(), 0);

    uint8_t report[17] = {};
    // Feature transfers open the file on demand and keep it open between calls until CloseHandles.
    EXPECT_TRUE(kept->GetFeatureReport(report, sizeof report));
    EXPECT_TRUE(kept->HasOpenFile());
    EXPECT_TRUE(kept->SetFeatureReport(report, sizeof report));
    EXPECT_EQ(platform.OpenHandleCount(*pedals), 1) << "one file, kept open across transfers";
    kept->CloseHandles();
    EXPECT_EQ(platform.OpenHandleCount(), 0);
}

TEST_F(HidControllerTest, QueryCapsFetchesTheDescriptorOnce) {
    auto pedals = platform.PlugPedals();
    StartAndCheckOutAll();
    THidDevice& device = HidCtl->At(0);
    THidCaps caps;
    device.QueryCaps(caps);
    device.QueryCaps(caps);
    // The preparsed descriptor is fetched once and reused; 17 and 5 are the virtual pedals'
    // feature and input report lengths.
    EXPECT_EQ(platform.PreparsedFetchCount(), 1);
    EXPECT_EQ(caps.FeatureReportByteLength, 17);
    EXPECT_EQ(caps.InputReportByteLength, 5);

    uint8_t report[17] = {};
    // With the file already open for a feature report, QueryCaps must leave it open.
    device.GetFeatureReport(report, sizeof report);
    device.QueryCaps(caps);
    EXPECT_TRUE(device.HasOpenFile()) << "QueryCaps closed a file it did not open";
}

TEST_F(HidControllerTest, QueryCapsOnADeviceThatCannotBeOpenedLeavesTheRecordZero) {
    auto pedals = platform.PlugPedals();
    StartAndCheckOutAll();
    // With opening refused, QueryCaps zeroes the whole record and fetches nothing; the 99 and 7
    // set below show the fields are overwritten.
    pedals->openRefusal = TOpenRefusal::All;
    THidCaps caps;
    caps.FeatureReportByteLength = 99;
    caps.UsagePage = 7;
    HidCtl->At(0).QueryCaps(caps);
    EXPECT_EQ(caps.FeatureReportByteLength, 0);
    EXPECT_EQ(caps.UsagePage, 0);
    EXPECT_EQ(platform.PreparsedFetchCount(), 0);

    pedals->openRefusal = TOpenRefusal::None;
    HidCtl->At(0).QueryCaps(caps);
    EXPECT_EQ(caps.FeatureReportByteLength, 17) << "a failed query does not stop a later one";
}

TEST_F(HidControllerTest, FeatureOperationsFailWithoutAPlatformCallWhenTheDeviceCannotOpen) {
    auto pedals = platform.PlugPedals();
    StartAndCheckOutAll();
    THidDevice& device = HidCtl->At(0);
    // With opening refused, both transfers fail before any platform call and the pedals log no
    // transfer.
    pedals->openRefusal = TOpenRefusal::All;
    uint8_t report[17] = {0, 0xA5, 5, 0};
    EXPECT_FALSE(device.SetFeatureReport(report, sizeof report));
    EXPECT_FALSE(device.GetFeatureReport(report, sizeof report));
    EXPECT_EQ(platform.FeatureCallCount(), 0);
    EXPECT_TRUE(pedals->Log().empty());
}

TEST_F(HidControllerTest, QueryOnlyDeviceIsListedAndKeepsItsQueryOnlyHandle) {
    auto pedals = platform.PlugPedals();
    // A ReadWrite refusal leaves a query-only handle: the entry is listed and identified, but a
    // feature read still goes to the platform, which fails it, and the file stays open.
    pedals->openRefusal = TOpenRefusal::ReadWrite;
    StartAndCheckOutAll();
    ASSERT_EQ(HidCtl->Count(), 1);
    THidDevice& device = HidCtl->At(0);
    EXPECT_FALSE(device.HasReadWriteAccess());
    EXPECT_EQ(device.VendorID(), TEmulatedPedals::PedalsVendorID);
    EXPECT_EQ(device.ProductID(), TEmulatedPedals::PedalsProductID);
    EXPECT_EQ(device.VersionNumber(), TEmulatedPedals::PedalsVersion);

    uint8_t report[17] = {};
    EXPECT_FALSE(device.GetFeatureReport(report, sizeof report));
    EXPECT_EQ(platform.FeatureCallCount(), 1) << "the platform decides for a query-only handle";
    EXPECT_TRUE(device.HasOpenFile());
}

// An interface that cannot be opened or identified gets no entry and no arrival, and its file is
// closed.
TEST_F(HidControllerTest, InterfacesThatCannotBeOpenedOrIdentifiedYieldNoEntry) {
    auto refused = platform.PlugPedals(1);
    refused->openRefusal = TOpenRefusal::All;
    auto anonymous = platform.PlugKeyboard();
    anonymous->identifyFails = true;
    auto good = platform.PlugMouse();
    CreateController();
    poster.RunPending();
    EXPECT_EQ(ListedInstances(), std::vector<std::string>{platform.InstanceKeyOf(*good)});
    EXPECT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(platform.OpenHandleCount(), 0) << "a failed identification left its file open";
}

TEST_F(HidControllerTest, DeviceConstructionReportsWhyItFailed) {
    auto pedals = platform.PlugPedals();
    std::string path = platform.PathOf(*pedals);
    struct Case { const char* name; TOpenRefusal refusal; bool identifyFails; const char* error; };
    const Case cases[] = {
        {"cannot open", TOpenRefusal::All, false, "Device cannot be opened"},
        {"cannot identify", TOpenRefusal::None, true, "Device cannot be identified"},
        {"query-only and unidentified", TOpenRefusal::ReadWrite, true, "Device cannot be identified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pedals->openRefusal = c.refusal;
        pedals->identifyFails = c.identifyFails;
        try {
            // Built directly, with nullptr as the first and last arguments, to read the
            // EControllerError text; failed identification gives its own message even on a
            // query-only handle.
            THidDevice device(nullptr, platform, THidPnPInfo("key", path), nullptr);
            ADD_FAILURE() << "no error raised";
        } catch (const EControllerError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(platform.OpenHandleCount(), 0);
    }
}

TEST_F(HidControllerTest, EnsureOpenPushesAndReadsBackTheInputBufferCount) {
    platform.PlugPedals();
    StartAndCheckOutAll();
    THidDevice& device = HidCtl->At(0);
    struct Case { int32_t wanted; int32_t readBack; };
    // CloseHandles resets NumInputBuffers to 0; EnsureOpen pushes the wanted count and reads back
    // what the platform holds, so 0 and 1 come back as 32 while 64 stays.
    for (Case c : {Case{0, 32}, Case{64, 64}, Case{1, 32}}) {
        SCOPED_TRACE(c.wanted);
        device.CloseHandles();
        EXPECT_EQ(device.NumInputBuffers, 0);
        device.NumInputBuffers = c.wanted;
        ASSERT_TRUE(device.EnsureOpen());
        EXPECT_EQ(device.NumInputBuffers, c.readBack);
    }
}

TEST_F(HidControllerTest, NotificationDuringAComparisonIsDropped) {
    platform.PlugPedals();
    CreateController();
    std::shared_ptr<TEmulatedHid> keyboard;
    // The handlers plug a keyboard and run the poster from inside the comparison; the nested
    // notification runs but starts no comparison and is dropped.
    HidCtl->OnDeviceChange = [](THidDeviceController& sender) { sender.OfferDevices(); };
    HidCtl->OnEnumerate = [&](THidDevice&, int32_t) {
        if (!keyboard) {
            keyboard = platform.PlugKeyboard();
            int enumerations = platform.EnumerationCount();
            EXPECT_EQ(poster.RunPending(), 1) << "the notification was not posted";   // nested loop
            EXPECT_EQ(platform.EnumerationCount(), enumerations) << "comparisons nested";
        }
        return true;
    };
    poster.RunPending();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(HidCtl->Count(), 1) << "the keyboard's notification was lost inside the comparison";
    EXPECT_FALSE(HidCtl->InChange());

    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(HidCtl->Count(), 2) << "the next notification makes the lost one good";
}

TEST_F(HidControllerTest, HandlerThatThrowsDoesNotBlockLaterNotifications) {
    platform.PlugPedals();
    CreateController();
    // The exception passes out of RunPending, yet InChange is cleared, so the next notification is
    // handled.
    HidCtl->OnDeviceChange = [](THidDeviceController&) { throw std::runtime_error("boom"); };
    EXPECT_THROW(poster.RunPending(), std::runtime_error);
    EXPECT_FALSE(HidCtl->InChange());
    HidCtl->OnDeviceChange = [this](THidDeviceController&) { ++changes; };
    platform.PlugKeyboard();
    poster.RunPending();
    EXPECT_EQ(changes, 1);
}

TEST_F(HidControllerTest, FailedSnapshotTreatsEveryEntryAsRemoved) {
    platform.PlugPedals();
    platform.PlugKeyboard();
    StartAndCheckOutAll();
    // A failed enumeration counts every entry as removed; the next good snapshot adds both devices
    // as new entries beside the two unplugged ones, giving 4.
    platform.enumerationFails = true;
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(removals.size(), 2u);
    EXPECT_EQ(HidCtl->UnpluggedCount(), 2);
    platform.enumerationFails = false;
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(HidCtl->Count(), 4) << "both come back as new entries";
}

TEST_F(HidControllerTest, UnplugClosesTheFileAndCallsTheUnplugHandlerOnce) {
    auto pedals = platform.PlugPedals();
    CreateController();
    int unplugs = 0;
    // Unplug closes the open file and calls OnDeviceUnplug once, although the gone checked-out
    // entry is reported removed again at the next notification; feature reads fail from then on.
    HidCtl->OnDeviceUnplug = [&](THidDevice& d) {
        EXPECT_FALSE(d.IsPluggedIn());
        ++unplugs;
    };
    poster.RunPending();
    HidCtl->OfferDevices();
    uint8_t report[17] = {};
    HidCtl->At(0).GetFeatureReport(report, sizeof report);
    ASSERT_EQ(platform.OpenHandleCount(), 1);

    platform.Unplug(*pedals);
    poster.RunPending();
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(unplugs, 1);
    EXPECT_EQ(platform.OpenHandleCount(), 0);
    EXPECT_FALSE(HidCtl->At(0).GetFeatureReport(report, sizeof report));
}

TEST_F(HidControllerTest, DestructionUnplugsCheckedOutEntriesAndIgnoresLaterWork) {
    auto pedals = platform.PlugPedals();
    platform.PlugKeyboard();
    CreateController();
    int unplugs = 0;
    HidCtl->OnDeviceUnplug = [&](THidDevice&) { ++unplugs; };
    poster.RunPending();
    THidDevice* out = nullptr;
    HidCtl->CheckOutAt(0, out);
    uint8_t report[17] = {};
    out->GetFeatureReport(report, sizeof report);

    // Destruction unplugs only the checked-out pedals and closes their file; work posted before or
    // after it enumerates nothing.
    platform.PlugMouse();   // its notification is still queued when the controller goes
    HidCtl.reset();
    EXPECT_EQ(unplugs, 1) << "only the checked-out entry is unplugged";
    EXPECT_EQ(platform.OpenHandleCount(), 0);
    int enumerations = platform.EnumerationCount();
    poster.RunPending();
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(platform.EnumerationCount(), enumerations);
}

TEST_F(HidControllerTest, StartUpAnnouncementAfterDestructionDoesNothing) {
    platform.PlugPedals();
    CreateController();
    // Destroyed before the loop runs, the queued start-up announcement neither enumerates nor
    // announces.
    HidCtl.reset();
    poster.RunPending();
    EXPECT_EQ(platform.EnumerationCount(), 0);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace qzr
