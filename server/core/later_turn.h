// The answer of work on another thread, handed to its receiver on a later turn of the receiver's
// event loop, always. QFuture::then(context, …) calls its continuation at once, on the calling
// thread, when the future has already ended by the time it is attached (a short run on an idle
// pool, a caller that lost the processor meanwhile): the caller, which asked for the work and
// expects the answer later, is then told of it while it is still on the stack.
#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>

namespace core {

// Calls `done(value)` on `receiver`'s thread once `future` has ended, never before the event loop
// has gone round; nothing once the receiver is gone. `done` must be callable as const.
template <class T, class Done> void thenOnLaterTurn(QFuture<T> future, QObject *receiver, Done done) {
  future.then(receiver, [receiver, done = std::move(done)](T value) {
    auto held = std::make_shared<T>(std::move(value));
    QMetaObject::invokeMethod(receiver, [done, held] { done(std::move(*held)); }, Qt::QueuedConnection);
  });
}

} // namespace core
