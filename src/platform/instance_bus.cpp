/*
 * Finds windows by caption on top of ListWindows, whose order decides which match comes first, and
 * holds the process-wide bus pointer that the free lookup goes through.
 */
#include "platform/instance_bus.h"

namespace eb {

namespace {
InstanceBus* g_bus = nullptr;
}

bool CaptionMatches(const QString& caption, const QString& text) {
  if (caption.isEmpty()) return false;
  // Only the caption is cut, so a text longer than 128 characters never matches.
  return QStringView(caption).left(kCaptionChars).compare(text, Qt::CaseInsensitive) == 0;
}

std::optional<WindowHandle> InstanceBus::FindWindowByCaption(const QString& caption) {
  for (const WindowInfo& w : ListWindows()) {
    if (w.visible && CaptionMatches(w.caption, caption)) return w.handle;
  }
  return std::nullopt;
}

std::vector<WindowHandle> InstanceBus::FindAllWindowsByCaption(const QString& caption) {
  std::vector<WindowHandle> found;
  for (const WindowInfo& w : ListWindows()) {
    if (w.visible && CaptionMatches(w.caption, caption)) found.push_back(w.handle);
  }
  return found;
}

// Each round looks afresh, so a window that stays open can be asked again; the result counts
// requests, not closed windows.
int InstanceBus::CloseWindowsByCaption(const QString& caption, int maxRequests) {
  int sent = 0;
  while (sent < maxRequests) {
    const auto w = FindWindowByCaption(caption);
    if (!w) break;
    ++sent;
    SendClose(*w);
  }
  return sent;
}

void SetCurrentInstanceBus(InstanceBus* bus) { g_bus = bus; }
InstanceBus* CurrentInstanceBus() { return g_bus; }

std::optional<WindowHandle> FindWindowByCaption(const QString& caption) {
  if (!g_bus) return std::nullopt;
  return g_bus->FindWindowByCaption(caption);
}

}  // namespace eb
