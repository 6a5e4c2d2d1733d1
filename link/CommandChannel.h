// The one way to talk to the unit. The window implements it over its command port; tests give a
// thin channel over an emulated unit's port, so that command sequences run without a window.
#pragma once

#include <QString>
#include <QStringList>

#include "link/RecvState.h"

namespace kvx {

class CommandChannel {
public:
    virtual ~CommandChannel() = default;

    // Sends one command and waits up to timeoutMs (3000 when 0 or less) for its answer; worker
    // threads only. Lines is emptied first; after RECV_OK it holds the answer's data lines
    // without their "^", after RECV_FAIL its reason lines, oldest first, each trimmed. Each
    // character goes out as one byte, its low eight bits (a byte is the character of the same
    // code), every CR as LF, and one LF ends the line. RECV_NOP: nothing was sent (no open
    // port, empty command) or the port closed during the wait.
    virtual TRecvState SendCmd(const QString& command, int timeoutMs, QStringList& lines) = 0;
};

}  // namespace kvx
