/*
 * Polls every watched descriptor for input, then runs the watcher of each descriptor that reported
 * any event, a hang-up included.
 */
#include <poll.h>
#include <vector>

#include "cli/PollLoop.h"

namespace qzr::cli {

void TPollLoop::WaitOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    for (const auto& [fd, callback] : watched_) fds.push_back({int(fd), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;   // timeout, or a signal came
    for (const pollfd& p : fds) {
        if (p.revents != 0) RunWatcher(p.fd);
    }
}

} // namespace qzr::cli
