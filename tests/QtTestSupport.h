// The one application object that widget tests need, made on first use.
#pragma once

#include <QApplication>

inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "vemla_tests";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
}
