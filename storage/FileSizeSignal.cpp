/*
 * Sets SIGXFSZ to be ignored for the whole process, with an empty handler mask.
 */
#include "storage/FileSizeSignal.h"

#include <signal.h>

namespace kvx {

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace kvx
