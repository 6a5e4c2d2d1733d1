// When the X server maps a process's main window, seen from a connection of the benchmark's own
// that watches the root window's children: the server's own event, not the moment the process
// gets round to handling its copy of it (its first Expose comes 10-25 ms later, while start-up
// work still holds its event loop).
#pragma once

#include <sys/types.h>

#include <vector>

struct xcb_connection_t;

namespace kvxbench {

class MapWatch {
public:
    // Connects to the display that DISPLAY names; Connected() says whether that worked.
    MapWatch();
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    // Readable whenever the server has sent something: for poll() beside other waits.
    int Fd() const;

    // From now on the watch looks for a window of `pid`; maps seen before are forgotten.
    void Expect(pid_t pid);
    // Takes in what the server has sent, without waiting.
    void Read();
    // The monotonic clock in nanoseconds when the server mapped the expected process's first
    // top-level window (one the window manager frames, if any, or not one of override-redirect
    // menus and tips); 0 while it has not been seen.
    long long MappedAt() const { return mappedAt_; }

private:
    struct Mapped {
        unsigned window;
        long long at;
    };
    // Whether `window` or one of its descendants (a window manager's frame holds the client a few
    // levels down) belongs to the expected process.
    bool Belongs(unsigned window, int depth);

    xcb_connection_t* connection_ = nullptr;
    unsigned pidAtom_ = 0;
    pid_t pid_ = 0;
    std::vector<Mapped> seen_;
    long long mappedAt_ = 0;
};

}  // namespace kvxbench
