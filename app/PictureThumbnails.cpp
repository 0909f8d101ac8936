/*
 * Makes thumbnails of picture files on one worker thread and caches them. Get and State may be
 * called from any thread. Get queues a request under lock_ and wakes the worker. Run takes
 * requests newest first, decodes through DecodeThumbnail and ShrinkToFit outside the lock, files
 * the result with Store and reports it through onReady_. lock_ guards the cache, order, requests,
 * pending set and flags, while callbackLock_ guards only the callback.
 */
#include "app/PictureThumbnails.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "formats/GIFImage.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"

namespace {

// Requests beyond this many are forgotten, oldest first: they are asked again when their files
// come back into view.
constexpr size_t kMaxRequests = 256;

}  // namespace

// Box averaging: every source pixel adds its three bytes to exactly one target pixel, and each
// target byte is the rounded mean of what it collected.
void ShrinkToFit(const TBitmap& src, int side, TBitmap& dst) {
  const int w = src.Width(), h = src.Height();
  if (w <= side && h <= side) {
    dst.Assign(src);
    return;
  }
  // Both sides are scaled by side over the longer side. Example: 1000 x 500 with side 128 gives
  // 128 x 64. The floor of 1 keeps a very thin picture visible: 2000 x 3 would give 0 rows, so it
  // gets 1.
  const int64_t longer = std::max(w, h);
  const int tw = static_cast<int>(std::max<int64_t>(1, int64_t(w) * side / longer));
  const int th = static_cast<int>(std::max<int64_t>(1, int64_t(h) * side / longer));
  // Source column x belongs to target column column[x]; each target column covers at least one
  // source column since the picture only shrinks.
  std::vector<int> column(static_cast<size_t>(w));
  std::vector<uint32_t> width(static_cast<size_t>(tw), 0);
  for (int x = 0; x < w; ++x) {
    // Flooring spreads source columns evenly over target columns. Example: w 1000, tw 128: x 0..7
    // map to column 0 (7*128/1000 = 0.896), and x 8 maps to column 1.
    column[x] = static_cast<int>(int64_t(x) * tw / w);
    ++width[column[x]];
  }
  TBitmap out(tw, th);
  std::vector<uint32_t> sum(3 * static_cast<size_t>(tw));
  for (int ty = 0; ty < th; ++ty) {
    // Target row ty averages source rows y0 up to y1, with y1 kept at least one row past y0.
    const int y0 = static_cast<int>(int64_t(ty) * h / th);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t(ty + 1) * h / th));
    std::fill(sum.begin(), sum.end(), 0);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = src.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        uint32_t* s = &sum[3 * static_cast<size_t>(column[x])];
        s[0] += p[0];
        s[1] += p[1];
        s[2] += p[2];
      }
    }
    uint8_t* q = out.ScanLine(ty);
    const uint32_t rows = static_cast<uint32_t>(y1 - y0);
    for (int tx = 0; tx < tw; ++tx) {
      // n is the count of source pixels summed into this target pixel. Adding n / 2 rounds to
      // nearest: a sum of 5 over 2 pixels gives 3.
      const uint32_t n = rows * width[tx];
      for (int c = 0; c < 3; ++c)
        q[3 * tx + c] = static_cast<uint8_t>((sum[3 * tx + c] + n / 2) / n);
    }
  }
  // dst changes only here, after every row of src has been read.
  dst.Swap(out);
}

void DecodeThumbnail(const std::string& fileName, int side, TBitmap& thumb) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  const std::string type =
      PictureFileType(fileName, stream.Memory(), static_cast<size_t>(stream.Size()));
  TBitmap full;
  if (type == "jpg") {
    // Enough pixels for the longer side to fill the square; libjpeg reduces while decoding.
    DecodeJPEGReduced(
        stream.Memory(), static_cast<size_t>(stream.Size()), full, [side](int w, int h) {
          // Computes the same target size as ShrinkToFit from the stored size. The decoder reduces
          // toward it, and ShrinkToFit below then brings the result to its exact fit.
          const int64_t longer = std::max(std::max(w, h), 1);
          return TSize{static_cast<int>(std::max<int64_t>(1, int64_t(w) * side / longer)),
                       static_cast<int>(std::max<int64_t>(1, int64_t(h) * side / longer))};
        });
  } else {
    std::unique_ptr<TGraphic> graphic = type.empty() ? nullptr : TPicture::CreateGraphic(type);
    if (!graphic)
      throw Exception(ExtractFileName(fileName) + " is not a picture that this program can open.");
    // The first picture of an animation, drawn here and now: no painter thread runs on the
    // worker.
    if (auto* gif = dynamic_cast<TGIFImage*>(graphic.get())) {
      // Animation is switched off and warnings are dropped, so decoding stays on this thread and
      // shows no message.
      gif->DrawOptions &= ~gdAnimate;
      gif->OnWarning = [](void*, int, const std::string&) {};
    }
    // As the editor opens it: of a GIF, only the images of that picture are decoded, one at a
    // time.
    graphic->LoadToBitmap(stream, full);
  }
  // Throws, rather than handing ShrinkToFit an empty bitmap.
  if (full.Empty()) throw Exception(ExtractFileName(fileName) + " holds no pixels.");
  ShrinkToFit(full, side, thumb);
}

bool TThumbnailKey::operator<(const TThumbnailKey& o) const {
  // Orders by name, then modification time, then size. A file changed on disk therefore gets a new
  // key, and its old thumbnail simply ages out of the cache.
  return std::tie(FileName, ModifiedNs, Size) < std::tie(o.FileName, o.ModifiedNs, o.Size);
}

TThumbnailLoader::TThumbnailLoader(int side, size_t capacity)
    : side_(side), capacity_(std::max<size_t>(capacity, 1)), worker_([this] { Run(); }) {}

TThumbnailLoader::~TThumbnailLoader() {
  {
    std::lock_guard<std::mutex> l(lock_);
    // stop_ is set under the lock so that the worker's wait predicate sees it. A decode under way
    // finishes first, and queued requests are dropped.
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

TThumbnailLoader::TState TThumbnailLoader::Get(const TThumbnailKey& key, TBitmap& thumb) {
  {
    std::lock_guard<std::mutex> l(lock_);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
      if (it->second.Failed) return TState::Failed;
      thumb.Assign(it->second.Thumb);
      return TState::Ready;
    }
    // A key already queued is not queued twice.
    if (pending_.count(key)) return TState::Pending;
    requests_.push_back(key);
    pending_.insert(key);
    // When the queue overflows, the oldest request also leaves pending_, so a later Get for it
    // queues it again.
    if (requests_.size() > kMaxRequests) {
      pending_.erase(requests_.front());
      requests_.pop_front();
    }
  }
  // Notified after the lock is released, so the worker can take the lock at once.
  wake_.notify_one();
  return TState::Pending;
}

TThumbnailLoader::TState TThumbnailLoader::State(const TThumbnailKey& key) {
  std::lock_guard<std::mutex> l(lock_);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second.Failed ? TState::Failed : TState::Ready;
  return pending_.count(key) ? TState::Pending : TState::Missing;
}

void TThumbnailLoader::SetOnReady(std::function<void(const TThumbnailKey&)> onReady) {
  // Run holds callbackLock_ for the whole call, so this waits for a call under way.
  std::lock_guard<std::mutex> c(callbackLock_);
  onReady_ = std::move(onReady);
}

bool TThumbnailLoader::Busy() {
  std::lock_guard<std::mutex> l(lock_);
  // decoding_ stays true until after the callback, so Busy reports true while onReady_ runs.
  return decoding_ || !requests_.empty();
}

void TThumbnailLoader::Store(const TThumbnailKey& key, TEntry entry) {
  // A key already cached keeps its place in order_. A new key goes to the back, and the front is
  // evicted. Example: with capacity 1000, the 1001st entry evicts the first.
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second = std::move(entry);
    return;
  }
  cache_.emplace(key, std::move(entry));
  order_.push_back(key);
  while (cache_.size() > capacity_) {
    cache_.erase(order_.front());
    order_.pop_front();
  }
}

void TThumbnailLoader::Run() {
  for (;;) {
    TThumbnailKey key;
    {
      std::unique_lock<std::mutex> l(lock_);
      wake_.wait(l, [this] { return stop_ || !requests_.empty(); });
      if (stop_) return;
      // Taken from the back: the newest request is decoded first.
      key = requests_.back();
      requests_.pop_back();
      decoding_ = true;
    }
    TEntry entry;
    try {
      DecodeThumbnail(key.FileName, side_, entry.Thumb);
    } catch (...) {
      // No picture, damaged, unreadable or too large for memory: the dialog shows its plain
      // icon for the file.
      entry.Failed = true;
      entry.Thumb = TBitmap();
    }
    {
      std::lock_guard<std::mutex> l(lock_);
      Store(key, std::move(entry));
      // Storing and erasing happen under one lock, so State never sees a finished key as Missing.
      pending_.erase(key);
    }
    {
      // Called without lock_ held, so the callback may call Get or State.
      std::lock_guard<std::mutex> c(callbackLock_);
      if (onReady_) onReady_(key);
    }
    {
      std::lock_guard<std::mutex> l(lock_);
      decoding_ = false;
    }
  }
}
