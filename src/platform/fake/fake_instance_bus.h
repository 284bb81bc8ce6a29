#pragma once
// An instance bus inside one process, for tests: windows of this process register as on the real
// bus; windows of "other copies" are added by the test with handlers that run when a message
// reaches them. Every message to a foreign window is logged.
#include "platform/instance_bus.h"

#include <QObject>
#include <memory>

namespace eb {

class FakeInstanceBus final : public QObject, public InstanceBus {
  Q_OBJECT
public:
  explicit FakeInstanceBus(QObject* parent = nullptr);
  ~FakeInstanceBus() override;

  struct Delivery {
    enum Kind { kRecord, kSendUser, kPostUser, kClose, kActivate } kind;
    WindowHandle target;
    WindowHandle sender;
    InstanceRecord record;  // kRecord
    quint32 code = 0;       // kSendUser, kPostUser
    qint64 param = 0;
  };

  // A window of another copy, shown and activated now. Sends run its handlers at once, posts from
  // the event loop; a close request without a close handler hides it.
  WindowHandle AddForeignWindow(const QString& caption, InstanceHandlers handlers = {});
  void SetForeignCaption(const WindowHandle& w, const QString& caption);
  void SetForeignVisible(const WindowHandle& w, bool visible);
  void ActivateForeign(const WindowHandle& w);
  void RemoveForeignWindow(const WindowHandle& w);
  bool ForeignVisible(const WindowHandle& w) const;
  // Sends to this window report failure (as a copy that hangs would).
  void SetForeignUnresponsive(const WindowHandle& w, bool unresponsive);

  const std::vector<Delivery>& Log() const;
  void ClearLog();

  WindowHandle RegisterWindow(QWidget* window, InstanceHandlers handlers) override;
  void UnregisterWindow(QWidget* window) override;
  WindowHandle HandleOf(const QWidget* window) const override;
  std::vector<WindowInfo> ListWindows() override;
  bool SendRecord(const WindowHandle& target, const WindowHandle& sender,
                  const InstanceRecord& record) override;
  bool SendUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                       const WindowHandle& sender) override;
  bool SendClose(const WindowHandle& target) override;
  bool RestoreAndActivate(const WindowHandle& target) override;
  bool PostUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                       const WindowHandle& sender) override;

  struct Impl;

private:
  std::unique_ptr<Impl> d_;
};

}  // namespace eb
