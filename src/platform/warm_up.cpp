#include "platform/warm_up.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

namespace eb {

StartupWarmer::StartupWarmer() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  fonts_ = std::thread([] {
    QFontDatabase::families();
    // The family match (with its fallbacks) is kept by the database for every thread.
    QFontMetrics(QGuiApplication::font()).height();
  });
  // Kept by Qt for the process, connected or not (without a session bus the attempt fails once).
  bus_ = std::thread([] { QDBusConnection::sessionBus(); });
}

StartupWarmer::~StartupWarmer() { Wait(); }

void StartupWarmer::Wait() {
  if (fonts_.joinable()) fonts_.join();
  if (bus_.joinable()) bus_.join();
}

}  // namespace eb
