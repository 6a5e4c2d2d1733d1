// Tells the thread sanitizer of the order that a call handed to the UI thread keeps. The hand-over
// goes through Qt, which is not built with the sanitizer, so the order Qt's event queue gives
// (whatever a thread did before it posted a call comes before the call runs) is invisible to it,
// and every value a worker hands to the UI thread would read as a data race. Nothing at all in
// other builds.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#if defined(__SANITIZE_THREAD__)
#define KVX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KVX_THREAD_SANITIZER 1
#endif
#endif

#ifdef KVX_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace kvx {

namespace handover {
// Stands for the queue of calls posted to the UI thread.
inline char queue = 0;
}  // namespace handover

// What this thread did before HandOverRelease(token) comes before what another thread does after
// HandOverAcquire(token).
inline void HandOverRelease([[maybe_unused]] void* token) {
#ifdef KVX_THREAD_SANITIZER
    __tsan_release(token);
#endif
}

inline void HandOverAcquire([[maybe_unused]] void* token) {
#ifdef KVX_THREAD_SANITIZER
    __tsan_acquire(token);
#endif
}

// Around the posting of a call to the UI thread: what this thread did before comes before the
// call. The record of the call itself, which Qt builds and only its queue passes on, is written
// unseen: its delivery is what orders it, and that happens inside Qt.
class THandOverPosting {
public:
    THandOverPosting() {
        HandOverRelease(&handover::queue);
#ifdef KVX_THREAD_SANITIZER
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    }
    ~THandOverPosting() {
#ifdef KVX_THREAD_SANITIZER
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#endif
    }
    THandOverPosting(const THandOverPosting&) = delete;
    THandOverPosting& operator=(const THandOverPosting&) = delete;
};

// Has every posted call on the application's thread count as coming after its posting (Qt's queue
// orders them so); once, before workers start.
inline void InstallHandOverOrder([[maybe_unused]] QCoreApplication& app) {
#ifdef KVX_THREAD_SANITIZER
    class Delivery final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* receiver, QEvent* event) override {
            if (event->type() == QEvent::MetaCall)
                HandOverAcquire(&handover::queue);
            return QObject::eventFilter(receiver, event);
        }
    };
    app.installEventFilter(new Delivery(&app));
#endif
}

}  // namespace kvx
