// Turning a command's reply, and the faults that hit it, into what goes out on the command port.
#pragma once

#include <string>
#include <string_view>

#include "emulator/Fault.h"
#include "emulator/OutputQueue.h"
#include "emulator/Reply.h"

namespace kvxemu {

// The normal answer: echo line, "^" data lines or reason lines, "*", "* OK" or "* FAIL".
std::string FormatAnswer(std::string_view commandLine, const Reply& reply,
                         std::string_view lineEnd);

// Queues the answer to `commandLine` as disturbed by `faults` (merged; an empty Fault for none).
void QueueAnswer(OutputQueue& out, std::string_view commandLine, const Reply& reply,
                 const Fault& faults, std::string_view lineEnd);

}  // namespace kvxemu
