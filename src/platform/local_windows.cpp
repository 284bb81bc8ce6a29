/*
 * Keeps the table of this process's registered windows and carries out what is sent to them.
 * Registering gives a window an id and an event filter that stamps it when it is shown or
 * activated; List sorts by that stamp. The Deliver methods look the id up and run the handler at
 * once, while PostUser goes through the event loop first.
 */
#include "platform/local_windows.h"

#include "platform/display_server.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <time.h>

namespace eb::detail {

qint64 MonotonicNs() {
  // CLOCK_MONOTONIC is one clock for every process of the machine, so activation times of
  // windows of different copies compare.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

WindowHandle LocalWindowTable::Register(QWidget* window, InstanceHandlers handlers) {
  if (!window) return {};
  // A window registered again keeps its id and only changes handlers, so the filter and the
  // connection are not made twice.
  if (const WindowHandle h = HandleOf(window); !h.IsNull()) {
    entries_[h.window].handlers = std::move(handlers);
    return h;
  }
  const quint32 id = next_++;
  Entry& e = entries_[id];
  e.window = window;
  e.handlers = std::move(handlers);
  // Zero marks a window not shown yet, which List puts after those with a stamp.
  e.activated = window->isVisible() ? MonotonicNs() : 0;
  window->installEventFilter(this);
  // Erases by id, because the entry's QPointer is already null when destroyed is emitted.
  connect(window, &QObject::destroyed, this, [this, id] { entries_.erase(id); });
  return {endpoint_, id};
}

void LocalWindowTable::Unregister(QWidget* window) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.window == window) {
      if (window) {
        window->removeEventFilter(this);
        disconnect(window, &QObject::destroyed, this, nullptr);
      }
      entries_.erase(it);
      return;
    }
  }
}

WindowHandle LocalWindowTable::HandleOf(const QWidget* window) const {
  for (const auto& [id, e] : entries_) {
    // Without the test of window, a null argument would match an entry whose widget has gone.
    if (e.window == window && window) return {endpoint_, id};
  }
  return {};
}

bool LocalWindowTable::Has(quint32 id) const {
  const auto it = entries_.find(id);
  return it != entries_.end() && it->second.window;
}

LocalWindowTable::Entry* LocalWindowTable::Find(quint32 id) {
  const auto it = entries_.find(id);
  if (it == entries_.end() || !it->second.window) return nullptr;
  return &it->second;
}

std::vector<WindowInfo> LocalWindowTable::List() const {
  std::vector<WindowInfo> out;
  for (const auto& [id, e] : entries_) {
    if (!e.window) continue;
    WindowInfo w;
    w.handle = {endpoint_, id};
    w.caption = e.window->windowTitle().left(kCaptionChars);
    w.visible = e.window->isVisible();
    w.activated = e.activated;
    out.push_back(std::move(w));
  }
  // Equal stamps keep the map's order, which is ascending id.
  std::stable_sort(out.begin(), out.end(),
                   [](const WindowInfo& a, const WindowInfo& b) { return a.activated > b.activated; });
  return out;
}

bool LocalWindowTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
    for (auto& [id, e] : entries_) {
      if (e.window == watched) e.activated = MonotonicNs();
    }
  }
  // The event is only observed; false lets it go on to the window.
  return false;
}

// Handlers belong to other modules; nothing they throw may reach the sender or Qt.
template <typename F>
static bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    return true;  // the message was handled, even if badly
  }
}

bool LocalWindowTable::DeliverRecord(quint32 id, const InstanceRecord& record,
                                     const WindowHandle& sender) {
  Entry* e = Find(id);
  // A live window without this handler still answers true; false means the window is gone.
  if (!e || !e->handlers.record) return e != nullptr;
  const auto handler = e->handlers.record;  // the handler may unregister its window
  return Guarded([&] { handler(record, sender); });
}

bool LocalWindowTable::DeliverUser(quint32 id, quint32 code, qint64 param,
                                   const WindowHandle& sender) {
  Entry* e = Find(id);
  if (!e || !e->handlers.user) return e != nullptr;
  const auto handler = e->handlers.user;
  return Guarded([&] { handler(code, param, sender); });
}

bool LocalWindowTable::DeliverClose(quint32 id) {
  Entry* e = Find(id);
  if (!e) return false;
  if (e->handlers.close) {
    const auto handler = e->handlers.close;
    return Guarded([&] { handler(); });
  }
  // Without a handler the widget is closed directly, and its refusal to close does not change the
  // answer.
  QPointer<QWidget> w = e->window;
  return Guarded([&] { w->close(); });
}

bool LocalWindowTable::DeliverActivate(quint32 id) {
  Entry* e = Find(id);
  if (!e) return false;
  QWidget* w = e->window;
  w->showNormal();
  BringForward(w);
  e->activated = MonotonicNs();
  return true;
}

bool LocalWindowTable::PostUser(quint32 id, quint32 code, qint64 param, const WindowHandle& sender) {
  if (!Find(id)) return false;
  // The id is looked up again when the timer fires. Ids count upwards, so a late message does not
  // reach a window registered after its target went.
  QTimer::singleShot(0, this, [this, id, code, param, sender] { DeliverUser(id, code, param, sender); });
  return true;
}

}  // namespace eb::detail
