/*
 * Puts windows that use the screen's root visual on that screen's default colormap. A filter on
 * the application catches each native window as its surface is created, and windows that already
 * have one are gone through right after the filter is installed; both ways end in
 * ShareDefaultColormap.
 */
#include "platform/x11_colormap.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace eb {

namespace {

void ShareDefaultColormap(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!a) return;
    // Both values are copied out before the free, since the reply is a heap block owned here.
    const xcb_visualid_t visual = a->visual;
    const xcb_colormap_t current = a->colormap;
    std::free(a);
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_screen_t* s = it.data;
        // Another visual (a translucent window's 32-bit one) needs the colormap made for it.
        if (s->root_visual != visual) continue;
        // A window already on the default sends no request, so handling one twice changes nothing.
        if (current == s->default_colormap) return;
        const uint32_t colormap = s->default_colormap;
        // The request is only queued here and reaches the server with the connection's next flush.
        xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
        return;
    }
}

class DefaultColormapFilter : public QObject {
public:
    DefaultColormapFilter(QObject* parent, xcb_connection_t* c) : QObject(parent), connection_(c) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Sent once the native window exists and before it is mapped.
        if (e->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            if (auto* w = qobject_cast<QWindow*>(watched); w && w->handle())
                ShareDefaultColormap(connection_, static_cast<xcb_window_t>(w->winId()));
        // False lets the event go on to the window.
        return false;
    }

private:
    xcb_connection_t* connection_;
};

}  // namespace

void UseDefaultColormapForWindows(QCoreApplication& app) {
    auto* gui = qobject_cast<QGuiApplication*>(&app);
    if (!gui) return;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    // The application owns the filter as its child.
    app.installEventFilter(new DefaultColormapFilter(&app, x11->connection()));
    // Windows made before the watch began.
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle()) ShareDefaultColormap(x11->connection(), static_cast<xcb_window_t>(w->winId()));
}

}  // namespace eb
