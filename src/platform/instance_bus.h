#pragma once
// Copies of the program find each other's windows by caption and hand them message records,
// numbered user messages and close requests. Every window another copy may look for registers
// here under its caption (followed as the title changes). Sends are synchronous: the sender waits,
// with a bound, until the receiver's handler has run, and meanwhile answers requests sent to its
// own windows, so a receiver may reply with a send of its own. Posts return at once; the receiver
// handles them from its event loop.
#include "platform/instance_record.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace eb {

// User message numbers of the book shell (0x400 is the first user message).
inline constexpr quint32 kMsgPrintStored = 0x400 + 200;   // a window to itself: print the stored file
inline constexpr quint32 kMsgPictureReply = 0x400 + 201;  // answer to a picture query: param 1 yes, 0 no
inline constexpr quint32 kMsgPageShown = 0x400 + 666;     // answer to an open-page record; param unused

// Only the first 128 characters of a caption take part in a lookup.
inline constexpr int kCaptionChars = 128;

// A window of some copy: the endpoint (one per process) and the window's number in it.
struct WindowHandle {
  QString endpoint;
  quint32 window = 0;
  bool IsNull() const { return endpoint.isEmpty() || window == 0; }
  friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

struct WindowInfo {
  WindowHandle handle;
  QString caption;       // first 128 characters
  bool visible = false;
  qint64 activated = 0;  // monotonic clock, ns: last shown or activated
};

// What a registered window does with messages from other copies (or from this one).
struct InstanceHandlers {
  std::function<void(const InstanceRecord& record, const WindowHandle& sender)> record;
  std::function<void(quint32 code, qint64 param, const WindowHandle& sender)> user;
  // A close request; when empty the window's close() runs (its close event decides).
  std::function<void()> close;
};

// Caption equality as lookups use it: the caption cut to 128 characters, compared with the text
// ignoring case (Unicode folding covers every Windows-1251 letter).
bool CaptionMatches(const QString& caption, const QString& text);

class InstanceBus {
public:
  virtual ~InstanceBus() = default;

  // Registers a top-level window; it is forgotten when destroyed or unregistered.
  virtual WindowHandle RegisterWindow(QWidget* window, InstanceHandlers handlers) = 0;
  virtual void UnregisterWindow(QWidget* window) = 0;
  // The handle of a registered window of this process (null when not registered).
  virtual WindowHandle HandleOf(const QWidget* window) const = 0;

  // Every registered window of every copy, most recently activated first.
  virtual std::vector<WindowInfo> ListWindows() = 0;

  // First visible window whose caption matches, most recently activated first.
  std::optional<WindowHandle> FindWindowByCaption(const QString& caption);
  // Every visible window whose caption matches, in the same order.
  std::vector<WindowHandle> FindAllWindowsByCaption(const QString& caption);
  // Sends close requests to windows with that caption as long as one is found, at most
  // `maxRequests` times (a window that ignores them would otherwise be asked forever).
  int CloseWindowsByCaption(const QString& caption, int maxRequests = 16);

  // Synchronous: true once the target's handler has run; false for an unknown or vanished target,
  // a malformed reply or when the bound ran out.
  virtual bool SendRecord(const WindowHandle& target, const WindowHandle& sender,
                          const InstanceRecord& record) = 0;
  virtual bool SendUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                               const WindowHandle& sender) = 0;
  virtual bool SendClose(const WindowHandle& target) = 0;
  // Restores the window from minimised or hidden and brings it to the foreground.
  virtual bool RestoreAndActivate(const WindowHandle& target) = 0;
  // Asynchronous: true when the message was handed over.
  virtual bool PostUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                               const WindowHandle& sender) = 0;
};

// The process-wide bus that the free functions below use (none: they find nothing).
void SetCurrentInstanceBus(InstanceBus* bus);
InstanceBus* CurrentInstanceBus();

std::optional<WindowHandle> FindWindowByCaption(const QString& caption);

}  // namespace eb
