#pragma once
// One QApplication for the whole test executable, made on first use and kept to the end.
#include <QApplication>

namespace eb::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace eb::test
