/*
 * Sends the restart command and calls the caller's wait only after the unit has acknowledged it.
 */
#include "services/Restart.h"

namespace kvx {

RestartOutcome RestartUnit(CommandChannel& channel, const std::function<bool()>& waitForReturn) {
    QStringList lines;
    if (channel.SendCmd(QStringLiteral("rst"), 2000, lines) != RECV_OK)
        return RestartOutcome::NotAcknowledged;
    return waitForReturn() ? RestartOutcome::Restarted : RestartOutcome::NotBack;
}

}  // namespace kvx
