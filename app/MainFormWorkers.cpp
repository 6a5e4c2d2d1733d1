// One-shot worker threads and the pattern every device operation follows.
#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "app/MainForm.h"
#include "app/WorkerLog.h"

Q_LOGGING_CATEGORY(lcWorkers, "kvx.workers")

bool TMainForm::IsUiThread() const {
    return QThread::currentThread() == thread();
}

void TMainForm::StartWorker(std::function<void()> body) {
    {
        std::lock_guard lock(FWorkersLock);
        ++FRunningWorkers;
    }
    const auto finished = [this] {
        std::lock_guard lock(FWorkersLock);
        --FRunningWorkers;
        FWorkersDone.notify_all();
    };
    try {
        std::thread([this, finished, body = std::move(body)]() mutable {
            try {
                body();
            } catch (const std::exception& e) {
                qCWarning(lcWorkers) << "a worker ended with an exception:" << e.what();
            } catch (...) {
                // A worker reports its own failures; whatever escapes must not end the program.
                qCWarning(lcWorkers) << "a worker ended with an exception";
            }
            body = nullptr;  // its captures go before the window may
            finished();
        }).detach();
    } catch (...) {
        finished();
        throw;
    }
}

void TMainForm::WaitForWorkers() {
    std::unique_lock lock(FWorkersLock);
    while (FRunningWorkers > 0) {
        // A worker may be waiting for this thread to run something for it: let it.
        lock.unlock();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        lock.lock();
        FWorkersDone.wait_for(lock, std::chrono::milliseconds(5));
    }
}

bool TMainForm::StartDeviceOperation(TDeviceOperation op) {
    if (!FConnected || FUILocked)
        return false;
    if (op.needsFirmware && FDevState != kvx::TSTATE_FIRM)
        return false;
    // Set before the lock, so that no safety unlock is armed under a long operation, nor a loss
    // of the unit before its worker runs unlocks the interface.
    FUIKeepLocked = op.keepLocked;
    LockUI(true);
    const QAction* const longOperation = op.action;
    if (longOperation != nullptr)
        FLongOperation = longOperation;
    // Only the operation that set the name takes it away. A close request refused while it ran
    // was told to wait for it: that warning goes with it.
    const auto endLongOperation = [this, longOperation] {
        if (const QAction* running = longOperation;
            running != nullptr && FLongOperation.compare_exchange_strong(running, nullptr))
            kvx::PostToThread(this, [this] { CloseRefusedCloseWarning(); });
    };
    try {
        StartWorker([this, endLongOperation, op = std::move(op)] {
            StopUnLockUITimer();
            try {
                std::lock_guard comm(FCommLock);
                if (!op.echoTerminal)
                    FTermLogSuspend = true;
                try {
                    op.run();
                } catch (...) {
                    FTermLogSuspend = false;
                    throw;
                }
                FTermLogSuspend = false;
            } catch (...) {
                // The operation says what went wrong itself; the interface unlocks regardless.
                qCWarning(lcWorkers) << "a device operation ended with an exception";
            }
            endLongOperation();
            FUIKeepLocked = false;
            UnLockUI();
        });
    } catch (...) {
        endLongOperation();
        // No thread to run it: the safety unlock of the interface takes over.
        FUIKeepLocked = false;
        LockUI(true);
        qCWarning(lcWorkers) << "a device operation could not be started";
        return false;
    }
    return true;
}
