#pragma once
// Everything that reaches the pedals, wired as the main window wires it, for a program or a
// test without windows: the device controller on a platform, the connection state, the
// command channel, the classifier, the Global record and the pedal connection.
#include <memory>

#include "hid/HidControllerClass.h"
#include "link/CommandChannel.h"
#include "link/PedalConnection.h"
#include "records/GlobalRecord.h"
#include "records/Rubr.h"

namespace qzr {

struct TPedalLink {
    TPedalLink(IHidPlatform& platform, IEventPoster& poster, IUserMessages& messages,
               ITickCounter& ticks, IMessagePump& pump)
        : channel(state, messages, ticks, pump), HidCtl(platform, poster) {
        rubr.FormCreate();
        connection = std::make_unique<TPedalConnection>(HidCtl, state, channel, global);
    }

    TConnectionState state;
    TCommandChannel channel;
    TRubr rubr;
    TGlobalRecord global{channel, &rubr};
    THidDeviceController HidCtl;
    std::unique_ptr<TPedalConnection> connection;
};

} // namespace qzr
