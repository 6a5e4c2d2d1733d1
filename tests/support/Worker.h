#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

namespace kvxtest {

// Runs fn on a worker thread while this (the UI) thread keeps processing events, as the real
// window does while a device operation runs; returns fn's result.
template <class F>
auto RunWorker(F fn) -> std::invoke_result_t<F&> {
    auto task = std::async(std::launch::async, std::move(fn));
    while (task.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return task.get();
}

// Processes events until pred() holds or the time is up; returns pred().
template <class P>
bool PumpUntil(P pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// Processes events until every call queued for `receiver` before now has run: a call queued now
// runs after them, since the queue keeps its order. For a check that something did not happen,
// once what could have set it off has been handed on. False when it took longer than `timeout`.
inline bool RunQueued(QObject& receiver,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &receiver, [ran] { *ran = true; }, Qt::QueuedConnection);
    return PumpUntil([&] { return *ran; }, timeout);
}

}  // namespace kvxtest
