/*
 * Polls the descriptor once without waiting; a hang-up, error or invalid-descriptor flag means
 * hung up.
 */
#include "link/HangUp.h"

#include <poll.h>

namespace kvx {

bool HasHungUp(int fd) {
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace kvx
