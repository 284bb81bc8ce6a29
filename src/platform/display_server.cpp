#include "platform/display_server.h"

#include <QGuiApplication>
#include <QBackingStore>
#include <QLoggingCategory>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

Q_LOGGING_CATEGORY(lcWindow, "eb.window", QtWarningMsg)

namespace eb {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool ScreenReadable() { return !OnWayland(); }

void SetTransientParent(QWidget* window, QWidget* parent) {
    // X11 keeps its own rules for these windows (override-redirect popups, placed by the program).
    if (!window || !parent || !OnWayland()) return;
    QWidget* top = parent->window();
    if (top == window) return;
    window->winId();  // the native window must exist to carry the relation
    top->winId();
    if (QWindow* w = window->windowHandle()) w->setTransientParent(top->windowHandle());
}

void BringForward(QWidget* window) {
    if (!window) return;
    window->raise();
    if (!OnWayland()) {
        window->activateWindow();
        return;
    }
    window->winId();
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    // Only the compositor decides (xdg-activation); a refusal shows as the focus staying elsewhere.
    handle->requestActivate();
    QPointer<QWindow> asked = handle;
    QTimer::singleShot(500, handle, [asked] {
        if (asked && QGuiApplication::focusWindow() != asked)
            qCDebug(lcWindow) << "the compositor did not bring the window forward:" << asked->title();
    });
}

TKeepToShape::TKeepToShape(QPainter& painter, const QWidget& window)
    : painter_(painter),
      window_(window),
      // Only on the way to the screen: a grab of the window keeps its whole picture.
      active_(OnWayland() && !window.mask().isEmpty() && window.backingStore() &&
              painter.paintEngine() && painter.paintEngine()->paintDevice() == window.backingStore()->paintDevice()) {}

TKeepToShape::~TKeepToShape() {
    if (!active_ || !painter_.isActive()) return;
    const QRegion outside = QRegion(window_.rect()) - window_.mask();
    if (outside.isEmpty()) return;
    painter_.save();
    painter_.setClipRegion(outside);
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(window_.rect(), Qt::transparent);
    painter_.restore();
}

}  // namespace eb
