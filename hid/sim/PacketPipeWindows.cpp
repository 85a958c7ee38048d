/*
 * Implements the report queue in memory: Send and Receive share a deque under a mutex, and one
 * manual-reset event serves as the reader's waitable. Every change to the queue or to the hang-up
 * flag happens under the same lock as the matching event set or reset, so the event cannot
 * disagree with the queue.
 */
#include "hid/sim/PacketPipe.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>
#include <windows.h>

namespace qzr::sim {

namespace {
// About what a hidraw file queues before it drops reports.
constexpr size_t QueueLimit = 64;
} // namespace

// A queue under a lock, with a manual-reset event that is set while the reader has something
// to take: a report or the end of the stream.
struct TPacketPipe::TState {
    std::mutex lock;
    std::deque<std::vector<uint8_t>> reports;
    bool hungUp = false;
    HANDLE readable = nullptr;
};

std::unique_ptr<TPacketPipe> TPacketPipe::Open() {
    auto state = std::make_unique<TState>();
    state->readable = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->readable == nullptr)
        return nullptr;
    return std::unique_ptr<TPacketPipe>(new TPacketPipe(std::move(state)));
}

TPacketPipe::TPacketPipe(std::unique_ptr<TState> state) : state_(std::move(state)) {}

TPacketPipe::~TPacketPipe() { ::CloseHandle(state_->readable); }

void TPacketPipe::Send(const uint8_t* report, size_t length) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // A full queue drops the new report and keeps the 64 older ones.
    if (state_->hungUp || state_->reports.size() >= QueueLimit)
        return;
    state_->reports.emplace_back(report, report + length);
    ::SetEvent(state_->readable);
}

void TPacketPipe::HangUp() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->hungUp = true;
    ::SetEvent(state_->readable);
}

int32_t TPacketPipe::Receive(uint8_t* buffer, int32_t size) {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->reports.empty()) {
        // After a hang-up the event stays set, so a waiting reader keeps waking and reads -1 once
        // the queue is drained.
        if (state_->hungUp)
            return -1;
        ::ResetEvent(state_->readable);
        return 0;
    }
    std::vector<uint8_t> report = std::move(state_->reports.front());
    state_->reports.pop_front();
    // A report longer than the buffer is cut to the buffer's size, and the rest of it is lost.
    const size_t length = std::min(report.size(), size_t(size));
    std::memcpy(buffer, report.data(), length);
    if (state_->reports.empty() && !state_->hungUp)
        ::ResetEvent(state_->readable);
    return static_cast<int32_t>(length);
}

TWaitable TPacketPipe::ReaderWaitable() const {
    return reinterpret_cast<TWaitable>(state_->readable);
}

// There is no descriptor to write to, so reports enter only through Send.
TWaitable TPacketPipe::SenderDescriptor() const { return NoWaitable; }

} // namespace qzr::sim
