#include "platform/nested_loop.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace eb {

namespace {
int g_depth = 0;
bool g_sweepPosted = false;
std::vector<QPointer<QObject>>& Kept() {
    static std::vector<QPointer<QObject>> kept;
    return kept;
}

// The kept objects go from the event loop once no wait runs. A deleteLater at the end of the
// outermost wait would not do: Qt may carry it out in the next wait the same handler starts.
void Sweep() {
    g_sweepPosted = false;
    if (g_depth > 0) return;  // the end of this wait posts the next sweep
    std::vector<QPointer<QObject>> kept;
    kept.swap(Kept());
    for (auto& o : kept) delete o.data();  // a parent earlier in the list may have taken a child along
}

void PostSweep() {
    if (g_sweepPosted || Kept().empty()) return;
    if (!QCoreApplication::instance()) return Sweep();
    g_sweepPosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &Sweep);
}
}  // namespace

TNestedLoop::TNestedLoop() { ++g_depth; }

TNestedLoop::~TNestedLoop() {
    if (--g_depth == 0) PostSweep();
}

int NestedLoopDepth() { return g_depth; }

void DeleteWhenUnwound(QObject* object) {
    if (!object) return;
    if (g_depth == 0) {
        object->deleteLater();
        return;
    }
    if (object->isWidgetType()) static_cast<QWidget*>(object)->hide();
    for (auto& o : Kept())
        if (o == object) return;
    Kept().emplace_back(object);
}

int ObjectsKeptForUnwinding() {
    int n = 0;
    for (auto& o : Kept())
        if (o) ++n;
    return n;
}

}  // namespace eb
