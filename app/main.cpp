// Vemla Photo Editor: starts the application with its main window.
#include <QApplication>

#include "app/Unit1.h"
#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/qt/QtPlatform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallQtPlatform();
  RegisterPngFormat();
  RegisterGifFormat();
  System::SetRandSeed(Services().ClockSeed());
  TFormMain form;
  form.showMaximized();
  return app.exec();
}
