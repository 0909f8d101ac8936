// The one application object that widget tests need, made on first use, with the platform's
// Qt side (fonts, dialogs, event loop) installed as the program does at start-up.
#pragma once

#include <QApplication>

#include "platform/qt/QtPlatform.h"

inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "vemla_tests";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
  InstallQtPlatform();
}
