#pragma once
// Events that run while a caller waits: a modal window's exec(), a QEventLoop, processEvents().
// The waiting code and Qt's own dispatch below it still hold what they held before the wait (the
// widget whose event is being handled, the viewer being printed, the socket being read), so an
// object dropped during such a wait is deleted only once every wait has returned. Qt's own
// deleteLater does not promise that: an object dropped inside a nested loop goes in that loop.
#include <memory>
#include <utility>

class QObject;

namespace eb {

// Marks a wait for its lifetime; waits nest.
class TNestedLoop {
public:
    TNestedLoop();
    ~TNestedLoop();
    TNestedLoop(const TNestedLoop&) = delete;
    TNestedLoop& operator=(const TNestedLoop&) = delete;
};

// Runs a wait (an exec(), a processEvents()) marked as one, and returns what it returns.
template <class TWait>
decltype(auto) RunNestedLoop(TWait&& wait) {
    TNestedLoop scope;
    return std::forward<TWait>(wait)();
}

// The number of waits running now.
int NestedLoopDepth();

// deleteLater for an object that a waiting caller may hold: with no wait running it is deleteLater;
// during a wait the object is kept (a widget hidden) and deleted from the event loop once no wait
// runs any more.
void DeleteWhenUnwound(QObject* object);
// The same for an owned object: freed now when no wait runs, else kept until every wait is over
// (the object must have no parent then).
template <class T>
void ReleaseWhenUnwound(std::unique_ptr<T>& owned) {
    if (NestedLoopDepth() == 0) owned.reset();
    else DeleteWhenUnwound(owned.release());
}
// Objects kept now for deletion after the waits (for tests).
int ObjectsKeptForUnwinding();

}  // namespace eb
