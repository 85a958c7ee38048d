#pragma once
// One reader's queue of input reports, filled by the emulated device, read by the event loop:
// each send is one report, a report that finds the queue full is lost (as in the kernel's
// queue of a hidraw file), and a hung-up sender reads as the end of the stream. The reader's
// waitable is readable (signalled) while reports are pending or the sender has hung up.
// Each system brings its own implementation file.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "hid/HidPlatform.h"

namespace qzr::sim {

class TPacketPipe {
public:
    // nullptr when the system refuses the resources.
    static std::unique_ptr<TPacketPipe> Open();
    ~TPacketPipe();
    TPacketPipe(const TPacketPipe&) = delete;
    TPacketPipe& operator=(const TPacketPipe&) = delete;

    void Send(const uint8_t* report, size_t length);
    void HangUp();
    // One report: its length; 0 when none is pending; -1 once the sender has hung up.
    int32_t Receive(uint8_t* buffer, int32_t size);
    TWaitable ReaderWaitable() const;
    // The sending end as a descriptor another thread can write reports to (as a USB host
    // controller would); NoWaitable where the system's pipe has none, or after HangUp.
    TWaitable SenderDescriptor() const;

private:
    struct TState;
    explicit TPacketPipe(std::unique_ptr<TState> state);
    std::unique_ptr<TState> state_;
};

} // namespace qzr::sim
