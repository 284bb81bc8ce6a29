#pragma once
// Caches of the platform filled on threads of their own while the book's window is built.
#include <future>
#include <thread>

namespace eb {

// Reads the system's font configuration (fontconfig's files and caches, 3 to 4 ms) on a thread
// of its own. It needs no application object, so it starts first thing in main, beside the
// making of the application; Qt's font database later finds the configuration loaded.
class FontConfigurationLoader {
public:
  FontConfigurationLoader();
  // Until the configuration is read; callable from any thread.
  void Wait() const;

private:
  friend class StartupWarmer;
  std::shared_future<void> done_;  // the last copy to go waits for the thread
};

// Two costs the window's first texts and widgets would otherwise wait for on the GUI thread:
// the system's font configuration with the application font's match (several milliseconds of
// configuration files), and the connection to the session bus that Qt's accessibility support
// opens with the first widget that reports a change. Nothing else changes: the font database
// and the bus connections are shared and guarded by Qt, and every result is the one the GUI
// thread would have found itself. Made after the application object; its end waits for the
// threads, so it must go before the application does.
class StartupWarmer {
public:
  // Given a loader, the font database is filled once the loader's configuration is read.
  explicit StartupWarmer(const FontConfigurationLoader* configuration = nullptr);
  ~StartupWarmer();
  StartupWarmer(const StartupWarmer&) = delete;
  StartupWarmer& operator=(const StartupWarmer&) = delete;

  // Waits until the warming is over (also what the destructor does).
  void Wait();

private:
  std::thread fonts_;
  std::thread bus_;
};

}  // namespace eb
