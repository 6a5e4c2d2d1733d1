#pragma once

namespace kvx {

// True when the terminal behind the descriptor has hung up (its device went away) or the
// descriptor is no longer valid. A read from a hung-up terminal may return 0 instead of an
// error, so a failed read alone does not tell.
bool HasHungUp(int fd);

}  // namespace kvx
