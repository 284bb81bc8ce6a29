#pragma once
// The instance bus between processes of one user: each process listens on a local socket in
// <runtime folder>/quillstone-bus/ (folder and socket open to the owner only) and every connection
// is checked to come from the same user. Windows of this process are served without a socket.
// Typical start-up: make one per process, Start() it, SetCurrentInstanceBus(&bus), then register
// the main window (and every other window other copies look for) with its handlers.
#include "platform/instance_bus.h"

#include <QObject>
#include <memory>
#include <optional>

namespace eb {

class LocalInstanceBus final : public QObject, public InstanceBus {
  Q_OBJECT
public:
  // `folder` empty: the per-user runtime folder's "quillstone-bus".
  explicit LocalInstanceBus(const QString& folder = {}, QObject* parent = nullptr);
  ~LocalInstanceBus() override;

  // Starts listening; false when the socket could not be made (the bus then only knows this
  // process's windows).
  bool Start();
  QString EndpointName() const;
  QString Folder() const;

  // Bound of every synchronous call, milliseconds (default 5000).
  void SetSendTimeout(int ms);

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

  // Serves one request frame (the bytes after its length) as a connection would and returns the
  // reply frame, if the request has one. The fuzzing target drives the frame decoder through it.
  std::optional<QByteArray> HandleFrame(const QByteArray& frame);

  struct Impl;

private:
  std::unique_ptr<Impl> d_;
};

}  // namespace eb
