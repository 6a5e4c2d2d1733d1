// kvx7-emu: an emulated unit for trying the tool by hand. Prints the command port and the log
// port (one per line) and serves them until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

#include "emulator/Emulator.h"

int main() {
    // Blocked before the emulator's thread starts, so that it inherits the mask and the signal
    // reaches sigwait below rather than ending the process uncleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        kvxemu::Emulator emulator;
        std::cout << emulator.CommandPortPath() << '\n' << emulator.LogPortPath() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::cerr << "kvx7-emu: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
