/*
 * Keeps the installed message loop in an atomic pointer and asks it every user-interface question
 * while it is running; otherwise the thread that ran static initialisation counts as the main one.
 * Synchronize either runs the step in place or hands it to the loop and waits, carrying any
 * exception back to the caller, and both paths hold SynchronizeLock while the step runs.
 */
#include "platform/Threads.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id gProcessThread = std::this_thread::get_id();

std::atomic<TMessageLoop*> gLoop{nullptr};

// The installed loop when it is running, else nullptr.
TMessageLoop* RunningLoop() {
  TMessageLoop* loop = gLoop.load();
  return loop && loop->Running() ? loop : nullptr;
}

}  // namespace

void SetMessageLoop(TMessageLoop* loop) {
  gLoop.store(loop);
}

bool InMainThread() {
  if (TMessageLoop* loop = RunningLoop()) return loop->InLoopThread();
  return std::this_thread::get_id() == gProcessThread;
}

std::recursive_mutex& SynchronizeLock() {
  static std::recursive_mutex lock;
  return lock;
}

void Synchronize(const std::function<void()>& Step) {
  TMessageLoop* loop = RunningLoop();
  if (!loop || loop->InLoopThread()) {
    std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
    Step();
    return;
  }
  std::exception_ptr failure;
  // The wrapper catches everything, so nothing escapes on the loop thread. failure is captured by
  // reference, which stays valid because the call returns only once the wrapper has finished.
  loop->RunInLoopThread([&] {
    try {
      std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
      Step();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void ProcessMessages() {
  TMessageLoop* loop = RunningLoop();
  // On any other thread this returns at once without running events.
  if (loop && loop->InLoopThread()) loop->ProcessEvents();
}

uint32_t TimeGetTime() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
