// The user-interface thread as seen from worker threads: running a step on it, letting its
// pending events run, and a millisecond clock. The event loop itself belongs to the widget
// toolkit, so it is reached through TMessageLoop, which the program installs at start-up
// (InstallQtPlatform in platform/qt). Without one (the engine's tests, the data generator) the
// thread that started the process is the user-interface thread and there are no events.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

class TMessageLoop {
 public:
  virtual ~TMessageLoop() = default;
  // Whether the loop exists right now (the application object has been made).
  virtual bool Running() = 0;
  // Whether the calling thread is the loop's thread.
  virtual bool InLoopThread() = 0;
  // Runs Step on the loop's thread and returns when it has finished. Step throws nothing.
  virtual void RunInLoopThread(const std::function<void()>& Step) = 0;
  // Lets pending events run, user input excluded; called on the loop's thread only.
  virtual void ProcessEvents() = 0;
};

// Installs the loop (not owned); nullptr goes back to none.
void SetMessageLoop(TMessageLoop* loop);

// True on the thread of the running application object; without one, on the thread that started
// the process.
bool InMainThread();

// Runs Step on the user-interface thread and returns when it has finished; an exception that
// Step throws is thrown again here. On the user-interface thread itself, or when there is no
// application object (tests and batch work without a window), Step runs directly on the calling
// thread. Either way it runs while SynchronizeLock() is held, so code on the user-interface
// thread can take that lock to read what steps write.
void Synchronize(const std::function<void()>& Step);
std::recursive_mutex& SynchronizeLock();

// Lets the pending events of the user-interface thread run, user input excluded. Does nothing
// on another thread or without an application object.
void ProcessMessages();

// Milliseconds from a steady clock (wraps like a 32-bit counter).
uint32_t TimeGetTime();
