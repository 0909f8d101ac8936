#include "platform/Threads.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <exception>
#include <thread>

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id gProcessThread = std::this_thread::get_id();

}  // namespace

bool InMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app) return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == gProcessThread;
}

std::recursive_mutex& SynchronizeLock() {
  static std::recursive_mutex lock;
  return lock;
}

void Synchronize(const std::function<void()>& Step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
    Step();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
          Step();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void ProcessMessages() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

uint32_t TimeGetTime() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
