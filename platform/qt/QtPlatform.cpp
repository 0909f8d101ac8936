/*
 * Adapts the Qt application object to TMessageLoop and installs it, together with the Qt font
 * rasteriser and services. Each query looks up QCoreApplication::instance() anew, so the loop
 * reports not running before the application object exists.
 */
#include "platform/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <memory>

#include "platform/FontRaster.h"
#include "platform/Services.h"
#include "platform/Threads.h"
#include "platform/qt/QtFontRaster.h"

namespace {

class TQtMessageLoop final : public TMessageLoop {
 public:
  bool Running() override { return QCoreApplication::instance() != nullptr; }

  bool InLoopThread() override {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
  }

  void RunInLoopThread(const std::function<void()>& Step) override {
    // Blocks until Step has run on the application's thread. Synchronize calls this only from
    // other threads, because from that thread itself the blocking call would never return.
    QMetaObject::invokeMethod(QCoreApplication::instance(), Step, Qt::BlockingQueuedConnection);
  }

  void ProcessEvents() override {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
};

}  // namespace

TMessageLoop& QtMessageLoop() {
  static TQtMessageLoop loop;
  return loop;
}

void InstallQtPlatform() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetFontRaster(std::make_unique<TQtFontRaster>());
  SetPlatformServices(&QtServices());
  SetMessageLoop(&QtMessageLoop());
}
