#pragma once
// One table of operations on the pedals and the exact frames each one sends, run by the tests
// of every system's HID platform (Linux: hidraw nodes served by FUSE; Windows: stand-in HID.dll
// and SetupApi.dll), so that what reaches the pedals is the same on every system.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "hid/sim/EmulatedPedals.h"
#include "link/CommandChannel.h"
#include "tests/support/ChannelOnPedals.h"

namespace qzr::test {

using TFrame = std::vector<uint8_t>;

inline TFrame CommandFrame(uint8_t code, uint8_t argument) {
    TFrame frame(sim::TEmulatedPedals::NormalFeatureLength, 0);
    frame[1] = CommandMarker;
    frame[2] = code;
    frame[3] = argument;
    return frame;
}

// The structure a write operation sends: 1, 2, 3, ... after the report id.
inline TFrame CountingStructureFrame() {
    TFrame frame(sim::TEmulatedPedals::NormalFeatureLength, 0);
    for (size_t i = 1; i < frame.size(); ++i) frame[i] = uint8_t(i);
    return frame;
}

struct TPedalOperation {
    const char* name;
    std::function<void(TCommandChannel&)> run;
    std::vector<TFrame> frames;   // what the pedals receive, in order
    int reads;                    // feature reports read from the pedals
};

inline const std::vector<TPedalOperation>& PedalOperations() {
    static const std::vector<TPedalOperation> operations = {
        {"reboot", [](TCommandChannel& c) { c.SendCommand(cmdReboot, 0); }, {CommandFrame(0x00, 0)}, 0},
        {"factory defaults", [](TCommandChannel& c) { c.SendCommand(cmdWriteDefaults, 0); },
         {CommandFrame(0x01, 0)}, 0},
        {"calibration start", [](TCommandChannel& c) { c.SendCommand(cmdCalibrStart, 0); },
         {CommandFrame(0x05, 0)}, 0},
        {"calibration finish", [](TCommandChannel& c) { c.SendCommand(cmdCalibrFinish, 0); },
         {CommandFrame(0x06, 0)}, 0},
        {"calibration cancel", [](TCommandChannel& c) { c.SendCommand(cmdCalibrCancel, 0); },
         {CommandFrame(0x04, 0)}, 0},
        {"read Global",
         [](TCommandChannel& c) {
             TReportBuffer buffer(c.FeatureReportLength());
             c.ReadStructure(stGlobal, buffer);
         },
         {CommandFrame(0x10, 0x00)}, 1},
        {"read the left brake",
         [](TCommandChannel& c) {
             TReportBuffer buffer(c.FeatureReportLength());
             c.ReadStructure(stAxisLeftBrake, buffer);
         },
         {CommandFrame(0x10, 0x11)}, 1},
        {"write the rudder",
         [](TCommandChannel& c) {
             c.WriteStructure(stAxisRudder, [](TReportBuffer& buffer) {
                 for (size_t i = 1; i < size_t(sim::TEmulatedPedals::NormalFeatureLength); ++i)
                     buffer[i] = uint8_t(i);
             });
         },
         {CommandFrame(0x11, 0x10), CountingStructureFrame(), CommandFrame(0x00, 0)}, 0},
    };
    return operations;
}

// The pedals as the connection takes them: the start-up comparison, the offers, check-out.
inline THidDevice* CheckOutPedals(THidDeviceController& controller, const std::function<void()>& runLoop) {
    THidDevice* pedals = nullptr;
    controller.OnDeviceChange = [](THidDeviceController& sender) { sender.OfferDevices(); };
    controller.OnEnumerate = [&](THidDevice& device, int32_t index) {
        if (device.VendorID() == sim::TEmulatedPedals::PedalsVendorID &&
            device.ProductID() == sim::TEmulatedPedals::PedalsProductID)
            controller.CheckOutAt(index, pedals);
        return true;
    };
    runLoop();
    return pedals;
}

struct TOperationOutcome {
    std::vector<TFrame> frames;
    int reads = 0;
    std::vector<std::string> messages;
};

// Runs the operation on checked-out pedals through the command channel, with the feature
// report length their capabilities give, and tells what the emulated controller received.
inline TOperationOutcome RunPedalOperation(const TPedalOperation& operation, THidDevice& device,
                                           const sim::TEmulatedPedals& pedals) {
    TChannelOnPedals onPedals(device);
    const size_t logBefore = pedals.Log().size();
    const size_t framesBefore = pedals.ReceivedFrames().size();
    operation.run(onPedals.channel);
    TOperationOutcome outcome;
    const std::vector<TFrame> frames = pedals.ReceivedFrames();
    outcome.frames.assign(frames.begin() + long(framesBefore), frames.end());
    for (size_t i = logBefore; i < pedals.Log().size(); ++i)
        outcome.reads += pedals.Log()[i].kind == sim::TEmulatedPedals::TLogEntry::Kind::Get ? 1 : 0;
    outcome.messages = onPedals.messages.shown;
    return outcome;
}

} // namespace qzr::test
