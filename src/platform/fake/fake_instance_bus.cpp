/*
 * Routes messages by the endpoint of the target handle. Local targets go to the table of this
 * process's registered windows; other targets are logged first and then looked up among the
 * foreign windows, so a message that fails to arrive still leaves a log entry. Sends run the
 * foreign handler before they return, while posts run it later from the event loop. Both kinds of
 * window share one activation clock, which lets the window list order them together.
 */
#include "platform/fake/fake_instance_bus.h"

#include "platform/local_windows.h"

#include <QTimer>
#include <algorithm>
#include <map>

namespace eb {

namespace {
const QString kForeign = QStringLiteral("fake-foreign");
const QString kLocal = QStringLiteral("fake-local");
}  // namespace

struct FakeInstanceBus::Impl {
  struct Foreign {
    QString caption;
    InstanceHandlers handlers;
    bool visible = true;
    bool unresponsive = false;
    qint64 activated = 0;
  };
  detail::LocalWindowTable windows;
  std::map<quint32, Foreign> foreign;
  // Ids start at 1 and are not reused after a removal, so a stale handle finds nothing instead of
  // a newer window.
  quint32 next = 1;
  std::vector<Delivery> log;

  // The pointer refers into the map and dies with its entry, so don't use it after running a
  // handler, which may remove the window.
  Foreign* Find(const WindowHandle& h) {
    if (h.endpoint != kForeign) return nullptr;
    const auto it = foreign.find(h.window);
    return it == foreign.end() ? nullptr : &it->second;
  }
};

FakeInstanceBus::FakeInstanceBus(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {
  d_->windows.SetEndpoint(kLocal);
}

FakeInstanceBus::~FakeInstanceBus() {
  // Another bus may have become current since, and that one must stay in place.
  if (CurrentInstanceBus() == this) SetCurrentInstanceBus(nullptr);
}

WindowHandle FakeInstanceBus::AddForeignWindow(const QString& caption, InstanceHandlers handlers) {
  const quint32 id = d_->next++;
  d_->foreign[id] = {caption, std::move(handlers), true, false, detail::MonotonicNs()};
  return {kForeign, id};
}

void FakeInstanceBus::SetForeignCaption(const WindowHandle& w, const QString& caption) {
  if (auto* f = d_->Find(w)) f->caption = caption;
}

void FakeInstanceBus::SetForeignVisible(const WindowHandle& w, bool visible) {
  if (auto* f = d_->Find(w)) f->visible = visible;
}

void FakeInstanceBus::ActivateForeign(const WindowHandle& w) {
  if (auto* f = d_->Find(w)) f->activated = detail::MonotonicNs();
}

void FakeInstanceBus::RemoveForeignWindow(const WindowHandle& w) {
  if (w.endpoint == kForeign) d_->foreign.erase(w.window);
}

bool FakeInstanceBus::ForeignVisible(const WindowHandle& w) const {
  if (w.endpoint != kForeign) return false;
  const auto it = d_->foreign.find(w.window);
  return it != d_->foreign.end() && it->second.visible;
}

void FakeInstanceBus::SetForeignUnresponsive(const WindowHandle& w, bool unresponsive) {
  if (auto* f = d_->Find(w)) f->unresponsive = unresponsive;
}

const std::vector<FakeInstanceBus::Delivery>& FakeInstanceBus::Log() const { return d_->log; }
void FakeInstanceBus::ClearLog() { d_->log.clear(); }

WindowHandle FakeInstanceBus::RegisterWindow(QWidget* window, InstanceHandlers handlers) {
  return d_->windows.Register(window, std::move(handlers));
}

void FakeInstanceBus::UnregisterWindow(QWidget* window) { d_->windows.Unregister(window); }

WindowHandle FakeInstanceBus::HandleOf(const QWidget* window) const {
  return d_->windows.HandleOf(window);
}

std::vector<WindowInfo> FakeInstanceBus::ListWindows() {
  std::vector<WindowInfo> all = d_->windows.List();
  for (const auto& [id, f] : d_->foreign) {
    all.push_back({{kForeign, id}, f.caption.left(kCaptionChars), f.visible, f.activated});
  }
  // Most recently activated first. On equal times the stable sort keeps local windows ahead of
  // foreign ones, and foreign ones in id order.
  std::stable_sort(all.begin(), all.end(),
                   [](const WindowInfo& a, const WindowInfo& b) { return a.activated > b.activated; });
  return all;
}

bool FakeInstanceBus::SendRecord(const WindowHandle& target, const WindowHandle& sender,
                                 const InstanceRecord& record) {
  if (target.endpoint == kLocal) return d_->windows.DeliverRecord(target.window, record, sender);
  // Through the wire form, as a real copy would see it.
  const auto bytes = record.Encode();
  const auto decoded = InstanceRecord::Decode(bytes.data(), bytes.size());
  // A record that doesn't survive decoding is logged as a default one, and the send then reports
  // failure.
  d_->log.push_back({Delivery::kRecord, target, sender, decoded.value_or(InstanceRecord{}), 0, 0});
  auto* f = d_->Find(target);
  if (!f || f->unresponsive || !decoded) return false;
  if (f->handlers.record) {
    // The handler is copied because it may remove its own window, which would destroy the stored
    // callable while it runs.
    const auto handler = f->handlers.record;
    handler(*decoded, sender);
  }
  return true;
}

bool FakeInstanceBus::SendUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                                      const WindowHandle& sender) {
  if (target.endpoint == kLocal) return d_->windows.DeliverUser(target.window, code, param, sender);
  d_->log.push_back({Delivery::kSendUser, target, sender, {}, code, param});
  auto* f = d_->Find(target);
  if (!f || f->unresponsive) return false;
  if (f->handlers.user) {
    const auto handler = f->handlers.user;
    handler(code, param, sender);
  }
  return true;
}

bool FakeInstanceBus::PostUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                                      const WindowHandle& sender) {
  if (target.endpoint == kLocal) return d_->windows.PostUser(target.window, code, param, sender);
  d_->log.push_back({Delivery::kPostUser, target, sender, {}, code, param});
  auto* f = d_->Find(target);
  // Only a missing window fails here. An unresponsive one still accepts the post, and its handler
  // runs later, unlike with the sends.
  if (!f) return false;
  const quint32 id = target.window;
  // Captures the id, not the pointer, and looks the window up again, since it may be gone by the
  // time the event loop gets here. With the bus as context object, a pending post is dropped when
  // the bus is destroyed.
  QTimer::singleShot(0, this, [this, id, code, param, sender] {
    const auto it = d_->foreign.find(id);
    if (it == d_->foreign.end() || !it->second.handlers.user) return;
    const auto handler = it->second.handlers.user;
    handler(code, param, sender);
  });
  return true;
}

bool FakeInstanceBus::SendClose(const WindowHandle& target) {
  if (target.endpoint == kLocal) return d_->windows.DeliverClose(target.window);
  d_->log.push_back({Delivery::kClose, target, {}, {}, 0, 0});
  auto* f = d_->Find(target);
  if (!f || f->unresponsive) return false;
  // A close handler takes over the decision: the window stays visible unless the handler itself
  // hides or removes it.
  if (f->handlers.close) {
    const auto handler = f->handlers.close;
    handler();
  } else {
    f->visible = false;
  }
  return true;
}

bool FakeInstanceBus::RestoreAndActivate(const WindowHandle& target) {
  if (target.endpoint == kLocal) return d_->windows.DeliverActivate(target.window);
  d_->log.push_back({Delivery::kActivate, target, {}, {}, 0, 0});
  auto* f = d_->Find(target);
  if (!f || f->unresponsive) return false;
  f->visible = true;
  // The new time moves the window to the front of the next listing.
  f->activated = detail::MonotonicNs();
  return true;
}

}  // namespace eb
