/*
 * Loops write() until every byte is taken, retrying after EINTR and waiting with poll() for room
 * whenever the descriptor would block; one deadline fixed before the first write bounds all the
 * waits together.
 */
#include "link/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kvx {

int WriteAll(int fd, const QByteArray& bytes, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        // Each poll gets only what is left of the total: with timeoutMs 100 and 60 ms already
        // spent, it waits at most 40.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 &&
            (p.revents & POLLOUT) == 0)
            return EIO;
    }
    return 0;
}

}  // namespace kvx
