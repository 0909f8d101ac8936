// Small previews of picture files for the open dialog: decoded with the program's own decoders at
// a reduced size, on a worker thread of their own, and kept by file name, size and modification
// time so a file shown again needs no second decode.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/Graphics.h"

// Decodes the picture file into thumb, shrunk to fit a side x side square with its proportions
// kept (never enlarged). JPEG files are reduced by the decoder itself; an animated GIF gives its
// first picture. Throws like the decoders when the file is no picture or damaged.
void DecodeThumbnail(const std::string& fileName, int side, TBitmap& thumb);

// Shrinks src to fit a side x side square, each target pixel the mean of the source pixels it
// covers; a picture that already fits is copied.
void ShrinkToFit(const TBitmap& src, int side, TBitmap& dst);

// Which version of a file a thumbnail shows.
struct TThumbnailKey {
  std::string FileName;
  int64_t ModifiedNs = 0;
  int64_t Size = 0;
  bool operator<(const TThumbnailKey& o) const;
  bool operator==(const TThumbnailKey& o) const = default;
};

// The worker that makes thumbnails, and the cache of what it made. Requests are taken newest
// first, so the files the user is looking at now come before those scrolled past.
class TThumbnailLoader {
 public:
  enum class TState { Missing, Pending, Ready, Failed };

  // capacity: how many thumbnails are kept (1000 of 128 pixels take under 50 MB); the oldest go
  // first.
  explicit TThumbnailLoader(int side, size_t capacity = 1000);
  ~TThumbnailLoader();
  TThumbnailLoader(const TThumbnailLoader&) = delete;
  TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

  int Side() const { return side_; }

  // The thumbnail when it is ready (copied into thumb); otherwise asks for it once and says
  // whether it is pending or could not be made. Never waits for a decode.
  TState Get(const TThumbnailKey& key, TBitmap& thumb);

  // What Get would find, without asking for anything.
  TState State(const TThumbnailKey& key);

  // Called on the worker thread after each thumbnail is made or has failed; an empty function
  // stops the calls. Setting it waits for a call under way to finish, so once it returns the old
  // function is never called again.
  void SetOnReady(std::function<void(const TThumbnailKey&)> onReady);

  // Whether requests are waiting or being decoded.
  bool Busy();

 private:
  struct TEntry {
    bool Failed = false;
    TBitmap Thumb;
  };

  void Run();
  void Store(const TThumbnailKey& key, TEntry entry);

  const int side_;
  const size_t capacity_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::map<TThumbnailKey, TEntry> cache_;
  std::deque<TThumbnailKey> order_;  // cache entries, oldest first
  std::deque<TThumbnailKey> requests_;
  std::set<TThumbnailKey> pending_;
  std::mutex callbackLock_;
  std::function<void(const TThumbnailKey&)> onReady_;
  bool decoding_ = false;
  bool stop_ = false;
  std::thread worker_;
};
