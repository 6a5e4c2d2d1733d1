#include "bench/startup/MapWatch.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/BenchSupport.h"

namespace kvxbench {

namespace {

// Replies and events are the caller's to free.
template <class T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Owned<T> Own(T* p) {
    return Owned<T>(p, &std::free);
}

}  // namespace

MapWatch::MapWatch() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    // Every map of a child of the root window: top-level windows, or the frames a window manager
    // puts them in.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    const auto atom = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr));
    pidAtom_ = atom ? atom->atom : 0;
    xcb_flush(connection_);
}

MapWatch::~MapWatch() {
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

int MapWatch::Fd() const {
    return connection_ != nullptr ? xcb_get_file_descriptor(connection_) : -1;
}

void MapWatch::Expect(pid_t pid) {
    Read();
    pid_ = pid;
    seen_.clear();
    mappedAt_ = 0;
}

void MapWatch::Read() {
    if (connection_ == nullptr)
        return;
    // The time is taken as each event is taken in; the windows' owners are asked after, since
    // asking holds the connection for a round trip. Events that arrive meanwhile wait in the
    // connection's queue, which the next turn of the loop empties.
    for (;;) {
        const std::size_t before = seen_.size();
        while (const auto event = Own(xcb_poll_for_event(connection_))) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (map->override_redirect == 0)
                seen_.push_back({map->window, MonotonicNs()});
        }
        if (seen_.size() == before)
            return;
        for (std::size_t i = before; mappedAt_ == 0 && pid_ != 0 && i < seen_.size(); ++i) {
            if (Belongs(seen_[i].window, 0))
                mappedAt_ = seen_[i].at;
        }
    }
}

bool MapWatch::Belongs(unsigned window, int depth) {
    const auto property = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (property && xcb_get_property_value_length(property.get()) == 4) {
        uint32_t pid = 0;
        std::memcpy(&pid, xcb_get_property_value(property.get()), sizeof pid);
        return static_cast<pid_t>(pid) == pid_;
    }
    if (depth >= 3)
        return false;
    const auto tree =
        Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (Belongs(children[i], depth + 1))
            return true;
    }
    return false;
}

}  // namespace kvxbench
