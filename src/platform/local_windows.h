#pragma once
// The windows of this process that other copies may look for, and the delivery of messages to
// them. Shared by the real bus and the in-process fake.
#include "platform/instance_bus.h"

#include <QObject>
#include <QPointer>
#include <map>

namespace eb::detail {

class LocalWindowTable final : public QObject {
public:
  explicit LocalWindowTable(QObject* parent = nullptr) : QObject(parent) {}

  void SetEndpoint(const QString& endpoint) { endpoint_ = endpoint; }
  const QString& Endpoint() const { return endpoint_; }

  WindowHandle Register(QWidget* window, InstanceHandlers handlers);
  void Unregister(QWidget* window);
  WindowHandle HandleOf(const QWidget* window) const;
  std::vector<WindowInfo> List() const;
  bool Owns(const WindowHandle& h) const { return h.endpoint == endpoint_ && Has(h.window); }
  bool Has(quint32 id) const;

  // Synchronous deliveries: false when the window is gone or has no handler for it.
  bool DeliverRecord(quint32 id, const InstanceRecord& record, const WindowHandle& sender);
  bool DeliverUser(quint32 id, quint32 code, qint64 param, const WindowHandle& sender);
  bool DeliverClose(quint32 id);
  bool DeliverActivate(quint32 id);
  // Queued to the event loop; dropped if the window is gone by then.
  bool PostUser(quint32 id, quint32 code, qint64 param, const WindowHandle& sender);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Entry {
    QPointer<QWidget> window;
    InstanceHandlers handlers;
    qint64 activated = 0;
  };
  Entry* Find(quint32 id);

  QString endpoint_;
  quint32 next_ = 1;
  std::map<quint32, Entry> entries_;
};

qint64 MonotonicNs();

}  // namespace eb::detail
