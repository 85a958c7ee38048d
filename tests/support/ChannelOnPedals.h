#pragma once
// The command channel on checked-out pedals as the connection builds it: the feature report
// length their capabilities give, the messages recorded, time and the message pump scripted.
#include "hid/HidControllerClass.h"
#include "link/CommandChannel.h"
#include "tests/support/FakeServices.h"

namespace qzr::test {

inline int32_t FeatureReportLengthOf(THidDevice& device) {
    THidCaps caps;
    device.QueryCaps(caps);
    return caps.FeatureReportByteLength;
}

struct TChannelOnPedals {
    explicit TChannelOnPedals(THidDevice& device)
        : state{&device, FeatureReportLengthOf(device)}, pump(ticks), channel(state, messages, ticks, pump) {}
    TConnectionState state;
    TRecordingMessages messages;
    TManualTicks ticks;
    TScriptedPump pump;
    TCommandChannel channel;
};

} // namespace qzr::test
