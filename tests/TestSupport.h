// Small fixtures shared by the tests: a scratch folder that cleans up after itself, bitmaps made
// for checking pixels, the conditions the file-safety tests need (an ordinary user, a disk that
// fills up, a FIFO that can't hold a test for good), and the peak memory of work done in a child
// process.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Random.h"

// A new empty folder under /tmp, removed with everything in it when the object goes.
class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vemla-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "cannot create a scratch folder";
    path_ = tmpl + "/";
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder with its trailing '/'.
  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Random bytes from the program's generator seeded with seed.
inline TBitmap Noise(int w, int h, uint32_t seed) {
  System::SetRandSeed(seed);
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 3 * w; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(System::Random(256));
  return b;
}

// A bitmap of one colour, filled through its canvas.
inline TBitmap Flat(int w, int h, TColor c) {
  TBitmap b(w, h);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

// The blue, green and red bytes of a pixel, or of a colour.
inline std::vector<uint8_t> Px(const TBitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}
inline std::vector<uint8_t> Px(TColor c) {
  return {GetBValue(c), GetGValue(c), GetRValue(c)};
}

// A picture with a different colour in every pixel, so any misplaced pixel shows.
inline TBitmap Pattern(int w, int h, int salt = 0) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      p[3 * x] = static_cast<uint8_t>(x * 7 + salt);
      p[3 * x + 1] = static_cast<uint8_t>(y * 5 + salt);
      p[3 * x + 2] = static_cast<uint8_t>((x ^ y) + salt);
    }
  }
  return b;
}

// The rectangle (x, y, w, h) of src equals dst.
inline bool IsCrop(const TBitmap& dst, const TBitmap& src, int x, int y) {
  for (int r = 0; r < dst.Height(); ++r)
    if (!std::equal(dst.ScanLine(r), dst.ScanLine(r) + 3 * dst.Width(),
                    src.ScanLine(y + r) + 3 * x))
      return false;
  return true;
}

// The file system treats this thread as an ordinary user while the object lives, so permission
// bits count even when the tests run as root.
class TAsOrdinaryUser {
 public:
  TAsOrdinaryUser() {
    if (::geteuid() == 0) {
      ::setfsuid(kUser);
      active_ = true;
    }
  }
  ~TAsOrdinaryUser() {
    if (active_) ::setfsuid(0);
  }
  TAsOrdinaryUser(const TAsOrdinaryUser&) = delete;
  TAsOrdinaryUser& operator=(const TAsOrdinaryUser&) = delete;

  // Hands the files below Folder to that user, as a person's own photos are theirs (when the
  // tests run as root; otherwise they are the user's already). Links keep their targets.
  static void OwnAll(const std::string& Folder) {
    if (::geteuid() != 0) return;
    ::lchown(Folder.c_str(), kUser, kUser);
    for (auto& e : std::filesystem::recursive_directory_iterator(Folder))
      ::lchown(e.path().c_str(), kUser, kUser);
  }

  static constexpr uid_t kUser = 65534;

 private:
  bool active_ = false;
};

// Runs Fn in a child process and returns its exit code. When the tests run as root the child is
// the ordinary user through and through (user and group TAsOrdinaryUser::kUser, and the one
// supplementary group Group when given), for what the file system's per-thread user can't show:
// a user's own groups. Otherwise the child is the user the tests run as.
inline int RunUnprivileged(const std::function<int()>& Fn, gid_t Group = gid_t(-1)) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      const bool ok = ::setgroups(Group == gid_t(-1) ? 0 : 1, &Group) == 0 &&
                      ::setgid(TAsOrdinaryUser::kUser) == 0 &&
                      ::setuid(TAsOrdinaryUser::kUser) == 0;
      if (!ok) ::_exit(99);
    }
    ::_exit(Fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Files written by this process can't grow beyond Bytes while the object lives: a write past it
// fails as on a full disk, with no signal.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit{Bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

// A deadline for code that must not wait on a FIFO: once it has passed, a thread of its own opens
// both ends of the FIFO and closes them again, over and over until the object goes, so a reader or
// writer stuck on the FIFO goes on and the test fails instead of hanging. Passed() tells whether
// the deadline came.
class TFifoDeadline {
 public:
  explicit TFifoDeadline(std::string Fifo,
                         std::chrono::milliseconds Deadline = std::chrono::seconds(10))
      : fifo_(std::move(Fifo)), worker_([this, Deadline] { Run(Deadline); }) {}
  ~TFifoDeadline() {
    {
      std::lock_guard<std::mutex> l(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  TFifoDeadline(const TFifoDeadline&) = delete;
  TFifoDeadline& operator=(const TFifoDeadline&) = delete;

  bool Passed() {
    std::lock_guard<std::mutex> l(lock_);
    return passed_;
  }

 private:
  void Run(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> l(lock_);
    if (wake_.wait_for(l, deadline, [this] { return stop_; })) return;
    passed_ = true;
    while (!stop_) {
      // Our reading end lets a writer stuck on the FIFO go on, our writing end a reader; closing
      // the writing end then gives that reader the end of the file.
      const int r = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int w = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (w >= 0) ::close(w);
      if (r >= 0) ::close(r);
      wake_.wait_for(l, std::chrono::milliseconds(20), [this] { return stop_; });
    }
  }

  std::string fifo_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool passed_ = false;
  std::thread worker_;  // last: starts once the fields above are made
};

// What a piece of work did in a child process of its own: the child's peak resident memory in
// bytes (the test program's own pages it started with included), and what the work reported.
struct TChildRun {
  int64_t PeakBytes = -1;
  std::string Report;
};

// Runs Work in a forked child, so its peak memory is measured apart from everything the test
// program did before. Report is Work's result, "threw: " and the message when it threw, or a
// note that the child ended some other way (killed, out of memory).
inline TChildRun RunInChild(const std::function<std::string()>& Work) {
  TChildRun run;
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "cannot make a pipe";
    return run;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string report;
    try {
      report = Work();
    } catch (const std::exception& e) {
      report = std::string("threw: ") + e.what();
    } catch (...) {
      report = "threw";
    }
    for (size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(out[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    ADD_FAILURE() << "cannot fork";
    return run;
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) run.Report.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.PeakBytes = int64_t(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    run.Report = "the child ended abnormally (status " + std::to_string(status) + ")";
  return run;
}

// A GIF file of a few bytes that claims a great deal: a screen of Side x Side pixels and Images
// images of that size (interlaced or not), each with its minimum code size and no data at all,
// then the trailer. With RestoreToPrevious each image is to be taken off the screen again (a
// graphic control extension without a delay: the images make one picture together).
inline std::vector<uint8_t> BlankImagesGif(int Side, int Images, bool Interlaced = false,
                                           bool RestoreToPrevious = false) {
  std::vector<uint8_t> g{'G', 'I', 'F', '8', '9', 'a'};
  auto word = [&g](int v) {
    g.push_back(uint8_t(v & 0xFF));
    g.push_back(uint8_t(v >> 8));
  };
  word(Side);
  word(Side);
  g.insert(g.end(), {0, 0, 0});  // no global colour table
  for (int i = 0; i < Images; ++i) {
    if (RestoreToPrevious) g.insert(g.end(), {'!', 0xF9, 4, 3 << 2, 0, 0, 0, 0});
    g.push_back(',');
    word(0);
    word(0);
    word(Side);
    word(Side);
    // Packed, minimum code size, the empty sub-block chain.
    g.insert(g.end(), {uint8_t(Interlaced ? 0x40 : 0), 8, 0});
  }
  g.push_back(';');
  return g;
}
