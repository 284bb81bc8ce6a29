#include "platform/busy.h"

#include "platform/nested_loop.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace eb {

namespace {
bool g_busy = false;
bool g_cursorPushed = false;
}  // namespace

void SetBusyCursor(bool on) {
  if (on) {
    g_busy = true;
    if (!g_cursorPushed && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      g_cursorPushed = true;
    }
    return;
  }
  // Events that arrived during the long operation run while commands are still refused.
  if (QCoreApplication::instance()) RunNestedLoop([] { QCoreApplication::processEvents(); });
  g_busy = false;
  if (g_cursorPushed) {
    QGuiApplication::restoreOverrideCursor();
    g_cursorPushed = false;
  }
}

bool IsBusy() { return g_busy; }

}  // namespace eb
