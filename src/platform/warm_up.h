#pragma once
// Caches of the platform filled on threads of their own while the book's window is built.
#include <thread>

namespace eb {

// Two costs the window's first texts and widgets would otherwise wait for on the GUI thread:
// the system's font configuration with the application font's match (several milliseconds of
// configuration files), and the connection to the session bus that Qt's accessibility support
// opens with the first widget that reports a change. Nothing else changes: the font database
// and the bus connections are shared and guarded by Qt, and every result is the one the GUI
// thread would have found itself. Made after the application object; its end waits for the
// threads, so it must go before the application does.
class StartupWarmer {
public:
  StartupWarmer();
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
