#pragma once

#include <QByteArray>

namespace kvx {

// Writes all bytes to a non-blocking descriptor, waiting for room at most timeoutMs in all.
// Returns 0, or the errno of the failure (ETIMEDOUT when the time ran out).
int WriteAll(int fd, const QByteArray& bytes, int timeoutMs);

}  // namespace kvx
