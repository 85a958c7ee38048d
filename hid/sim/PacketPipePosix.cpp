/*
 * Implements the report queue on a Unix SEQPACKET socket pair. The sender end takes whole reports,
 * and the reader end gives them back one per receive. Closing the sender is what the reader sees
 * as the end of the stream.
 */
#include "hid/sim/PacketPipe.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace qzr::sim {

// A packet socket pair: the kernel keeps the report boundaries and the queue limit.
struct TPacketPipe::TState {
    int reader = -1;
    int sender = -1;
};

std::unique_ptr<TPacketPipe> TPacketPipe::Open() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    auto state = std::make_unique<TState>();
    state->reader = ends[0];
    state->sender = ends[1];
    return std::unique_ptr<TPacketPipe>(new TPacketPipe(std::move(state)));
}

TPacketPipe::TPacketPipe(std::unique_ptr<TState> state) : state_(std::move(state)) {}

TPacketPipe::~TPacketPipe() {
    HangUp();
    ::close(state_->reader);
}

void TPacketPipe::Send(const uint8_t* report, size_t length) {
    // MSG_DONTWAIT makes a send into a full socket buffer fail, which drops the report;
    // MSG_NOSIGNAL keeps a send after the reader has closed from raising SIGPIPE.
    if (state_->sender >= 0)
        (void)::send(state_->sender, report, length, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void TPacketPipe::HangUp() {
    if (state_->sender >= 0)
        ::close(state_->sender);
    state_->sender = -1;
}

int32_t TPacketPipe::Receive(uint8_t* buffer, int32_t size) {
    ssize_t got;
    do {
        got = ::recv(state_->reader, buffer, size_t(size), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    // A zero-byte receive means the sender end is closed and nothing is left queued.
    return got == 0 ? -1 : static_cast<int32_t>(got);
}

TWaitable TPacketPipe::ReaderWaitable() const { return state_->reader; }

TWaitable TPacketPipe::SenderDescriptor() const {
    return state_->sender >= 0 ? state_->sender : NoWaitable;
}

} // namespace qzr::sim
