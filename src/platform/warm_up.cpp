#include "platform/warm_up.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

namespace eb {

FontConfigurationLoader::FontConfigurationLoader()
    : done_(std::async(std::launch::async, [] { FcInit(); }).share()) {}

void FontConfigurationLoader::Wait() const { done_.wait(); }

StartupWarmer::StartupWarmer(const FontConfigurationLoader* configuration) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // A copy of the loader's state: the loader may go before this thread is done with it.
  std::shared_future<void> configured;
  if (configuration) configured = configuration->done_;
  fonts_ = std::thread([configured] {
    // Qt would otherwise read the configuration a second time beside the loader.
    if (configured.valid()) configured.wait();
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
