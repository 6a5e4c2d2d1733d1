#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/HandOverOrder.h"

namespace kvx {

// A worker asked the UI thread for something while the window was closing.
class EWindowClosing : public std::exception {
public:
    const char* what() const noexcept override { return "the window is closing"; }
};

// Runs fn on the thread of context (the UI thread for a window) and waits until it has run;
// an exception thrown by fn is thrown again in the caller. On the UI thread itself fn runs at
// once. The UI thread must not be waiting for the caller, or both wait for ever.
template <class F>
auto RunOnUiThread(QObject* context, F&& fn) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    if (QThread::currentThread() == context->thread())
        return fn();

    // The caller's work so far comes before fn, and fn before the caller's work after the wait.
    char order = 0;
    std::exception_ptr error;
    if constexpr (std::is_void_v<Result>) {
        {
            const THandOverPosting posting;
            QMetaObject::invokeMethod(
                context,
                [&] {
                    try {
                        fn();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    HandOverRelease(&order);
                },
                Qt::BlockingQueuedConnection);
        }
        HandOverAcquire(&order);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<Result> result;
        {
            const THandOverPosting posting;
            QMetaObject::invokeMethod(
                context,
                [&] {
                    try {
                        result.emplace(fn());
                    } catch (...) {
                        error = std::current_exception();
                    }
                    HandOverRelease(&order);
                },
                Qt::BlockingQueuedConnection);
        }
        HandOverAcquire(&order);
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Queues fn to run on the thread of context and returns at once.
template <class F>
void PostToThread(QObject* context, F fn) {
    // The caller's work so far comes before fn.
    const THandOverPosting posting;
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace kvx
