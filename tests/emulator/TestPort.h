// The tool's end of the emulator's ports for the emulator's own tests: the slave side of a pty,
// opened and driven with plain POSIX calls, and the answers a unit gives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/Fd.h"

namespace kvxemu::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline std::string OkAnswer(const std::string& command, const std::vector<std::string>& data = {}) {
    std::string text = command + "\n";
    for (const auto& line : data) {
        text += "^" + line + "\n";
    }
    return text + "*\n* OK\n";
}

inline std::string FailAnswer(const std::string& command, const std::vector<std::string>& reasons) {
    std::string text = command + "\n";
    for (const auto& line : reasons) {
        text += line + "\n";
    }
    return text + "*\n* FAIL\n";
}

// The tool's end of one port: the slave opened raw and non-blocking, as a serial port.
class Port {
public:
    explicit Port(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        if (!fd_) {
            throw std::runtime_error("cannot open " + path);
        }
        termios tio{};
        ::tcgetattr(fd_.Get(), &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_.Get(), TCSANOW, &tio);
    }

    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.Get(), bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EAGAIN) {
                Poll(POLLOUT, 1000ms);
            } else {
                throw std::runtime_error("write failed");
            }
        }
    }

    // Whatever one read() gives once data is there; empty on time-out, hang-up or error.
    std::string ReadChunk(milliseconds timeout) {
        if (!(Poll(POLLIN, timeout) & POLLIN)) {
            return {};
        }
        std::string buffer(64 * 1024, '\0');
        const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }

    // Reads until the text read ends with `suffix` (or time-out).
    std::string ReadUntil(std::string_view suffix, milliseconds timeout = 5000ms) {
        std::string text;
        const auto deadline = Clock::now() + timeout;
        while (!text.ends_with(suffix) && Clock::now() < deadline) {
            text += ReadChunk(Remaining(deadline));
        }
        return text;
    }

    // Reads until `size` bytes have come (or time-out).
    std::string ReadBytes(std::size_t size, milliseconds timeout = 5000ms) {
        std::string text;
        const auto deadline = Clock::now() + timeout;
        while (text.size() < size && Clock::now() < deadline) {
            text += ReadChunk(Remaining(deadline));
        }
        return text;
    }

    // Everything that arrives until nothing has come for `quiet`.
    std::string ReadUntilQuiet(milliseconds quiet = 100ms) {
        std::string text;
        for (std::string chunk = ReadChunk(quiet); !chunk.empty(); chunk = ReadChunk(quiet)) {
            text += chunk;
        }
        return text;
    }

    short Poll(short events, milliseconds timeout) {
        pollfd p{fd_.Get(), events, 0};
        return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0 ? p.revents : short{0};
    }

    int Get() const { return fd_.Get(); }

private:
    static milliseconds Remaining(Clock::time_point deadline) {
        return std::max(0ms, std::chrono::ceil<milliseconds>(deadline - Clock::now()));
    }

    Fd fd_;
};

}  // namespace kvxemu::testing
