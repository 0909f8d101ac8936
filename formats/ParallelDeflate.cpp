#include "formats/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How far back deflate's matches reach: the dictionary of a piece.
constexpr size_t kWindow = 32768;
// The output buffer of the plain stream, and how much a piece's output grows when its bound
// was not enough.
constexpr size_t kOutBlock = 65536;
// Keeps every count that zlib takes as a 32-bit number in range.
constexpr size_t kMaxPieceBytes = size_t(1) << 30;

struct TPiece {
  enum TStage { kFree, kQueued, kDone };
  TStage stage = kFree;
  bool first = false;
  bool last = false;
  std::vector<uint8_t> in;  // the dictionary, then the data
  size_t dict = 0;
  // Left uninitialised: a picture's pieces shrink to a fraction of the bound, and pages never
  // written are never touched.
  std::unique_ptr<uint8_t[]> out;
  size_t outCapacity = 0;
  size_t outSize = 0;
  uint32_t adler = 1;  // of the data alone
  int error = Z_OK;
  std::exception_ptr thrown;

  size_t DataSize() const { return in.size() - dict; }

  // Room for at least size bytes of output, keeping what is written.
  void Reserve(size_t size) {
    if (size <= outCapacity) return;
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
    if (outSize) std::memcpy(bigger.get(), out.get(), outSize);
    out = std::move(bigger);
    outCapacity = size;
  }
};

// Deflates one piece into its output: the first with the zlib header, the others raw after
// their dictionary; the last ends the stream, the others end with a sync flush.
void DeflatePiece(TPiece& p, int level, int strategy) {
  const uint8_t* data = p.in.data() + p.dict;
  const size_t n = p.DataSize();
  p.outSize = 0;
  p.adler = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(n)));
  z_stream z{};
  int r = deflateInit2(&z, level, Z_DEFLATED, p.first ? 15 : -15, 8, strategy);
  if (r != Z_OK) {
    p.error = r;
    return;
  }
  if (p.dict) r = deflateSetDictionary(&z, p.in.data(), static_cast<uInt>(p.dict));
  if (r == Z_OK) {
    p.Reserve(deflateBound(&z, static_cast<uLong>(n)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    const int flush = p.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      z.next_out = p.out.get() + p.outSize;
      z.avail_out = static_cast<uInt>(p.outCapacity - p.outSize);
      r = deflate(&z, flush);
      p.outSize = p.outCapacity - z.avail_out;
      // A sync flush is complete when it left output space unused.
      if (r == Z_STREAM_END || (r == Z_OK && !p.last && z.avail_out != 0)) {
        r = Z_OK;
        break;
      }
      if ((r != Z_OK && r != Z_BUF_ERROR) || z.avail_out != 0) {
        if (r == Z_OK) r = Z_STREAM_ERROR;
        break;
      }
      p.Reserve(p.outCapacity + kOutBlock);
    }
  }
  deflateEnd(&z);
  p.error = r;
}

}  // namespace

struct TParallelDeflate::TState {
  int level = 0;
  int strategy = 0;
  TSink sink;
  TFail fail = nullptr;
  size_t pieceBytes = 0;

  // One plain stream, for data that fits in one piece.
  bool plain = false;
  bool zOpen = false;
  z_stream z{};
  std::vector<uint8_t> zOut;

  // Pieces: piece k lives in slot k modulo the slot count until it is written.
  std::vector<TPiece> slots;
  uint64_t begun = 0;  // pieces begun so far
  uint64_t next = 0;   // the piece to write next
  TPiece* current = nullptr;
  std::vector<uint8_t> tail;  // the last 32 KB of the data handed out so far
  uint32_t adler = 1;

  std::mutex m;
  std::condition_variable work;  // a piece is queued, or stop
  std::condition_variable done;  // a piece is deflated
  std::deque<TPiece*> queue;
  bool stop = false;
  std::vector<std::thread> threads;

  ~TState() {
    {
      std::lock_guard<std::mutex> lock(m);
      stop = true;
    }
    work.notify_all();
    for (std::thread& t : threads) t.join();
    if (zOpen) deflateEnd(&z);
  }

  [[noreturn]] void Fail(int code) {
    fail(code);
    throw std::logic_error("deflate failure handler returned");
  }

  void Work() {
    for (;;) {
      TPiece* p;
      {
        std::unique_lock<std::mutex> lock(m);
        work.wait(lock, [&] { return stop || !queue.empty(); });
        if (stop) return;
        p = queue.front();
        queue.pop_front();
      }
      try {
        DeflatePiece(*p, level, strategy);
      } catch (...) {
        p->thrown = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(m);
        p->stage = TPiece::kDone;
      }
      done.notify_one();
    }
  }

  // ---- the plain stream ----

  void DrainPlain() {
    const size_t n = zOut.size() - z.avail_out;
    if (n) sink(zOut.data(), n);
    z.next_out = zOut.data();
    z.avail_out = static_cast<uInt>(zOut.size());
  }

  void WritePlain(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t k = std::min(size, kMaxPieceBytes);
      z.next_in = const_cast<Bytef*>(data);
      z.avail_in = static_cast<uInt>(k);
      while (z.avail_in > 0) {
        const int r = deflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_BUF_ERROR) Fail(r);
        if (z.avail_out == 0) DrainPlain();
      }
      data += k;
      size -= k;
    }
  }

  void FinishPlain() {
    int r;
    do {
      r = deflate(&z, Z_FINISH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) Fail(r);
      if (z.avail_out == 0 || r == Z_STREAM_END) DrainPlain();
    } while (r != Z_STREAM_END);
  }

  // ---- pieces ----

  TPiece& Slot(uint64_t k) { return slots[size_t(k % slots.size())]; }

  // Writes the next piece when it is deflated (waiting for it when asked); false when it isn't.
  bool WriteNext(bool wait) {
    if (next == begun) return false;
    TPiece& p = Slot(next);
    {
      std::unique_lock<std::mutex> lock(m);
      if (wait)
        done.wait(lock, [&] { return p.stage == TPiece::kDone; });
      else if (p.stage != TPiece::kDone)
        return false;
    }
    if (p.thrown) std::rethrow_exception(p.thrown);
    if (p.error != Z_OK) Fail(p.error);
    sink(p.out.get(), p.outSize);
    adler = p.first ? p.adler
                    : static_cast<uint32_t>(
                          adler32_combine(adler, p.adler, static_cast<z_off_t>(p.DataSize())));
    {
      std::lock_guard<std::mutex> lock(m);
      p.stage = TPiece::kFree;
    }
    ++next;
    return true;
  }

  // Starts the next piece with the data before it as its dictionary.
  void Begin() {
    TPiece& p = Slot(begun);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m);
        if (p.stage == TPiece::kFree) break;
      }
      WriteNext(true);
    }
    p.first = begun == 0;
    p.last = false;
    p.thrown = nullptr;
    p.error = Z_OK;
    p.in.reserve(tail.size() + pieceBytes);
    p.in.assign(tail.begin(), tail.end());
    p.dict = tail.size();
    current = &p;
    ++begun;
  }

  void Dispatch(bool last) {
    TPiece& p = *current;
    current = nullptr;
    p.last = last;
    if (!last) {
      const size_t keep = std::min(kWindow, p.in.size());
      tail.assign(p.in.end() - static_cast<std::ptrdiff_t>(keep), p.in.end());
    }
    if (threads.empty()) {
      DeflatePiece(p, level, strategy);
      p.stage = TPiece::kDone;
    } else {
      {
        std::lock_guard<std::mutex> lock(m);
        p.stage = TPiece::kQueued;
        queue.push_back(&p);
      }
      work.notify_one();
    }
    while (WriteNext(false)) {
    }
  }

  void WritePieces(const uint8_t* data, size_t size) {
    while (size > 0) {
      // A full piece goes out only when more data comes, so the last piece is never empty.
      if (current && current->DataSize() == pieceBytes) Dispatch(false);
      if (!current) Begin();
      const size_t k = std::min(size, pieceBytes - current->DataSize());
      current->in.insert(current->in.end(), data, data + k);
      data += k;
      size -= k;
    }
  }

  void FinishPieces() {
    if (!current) Begin();
    const bool alone = current->first;
    Dispatch(true);
    while (WriteNext(true)) {
    }
    // One piece alone carries zlib's own trailer.
    if (!alone) {
      const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8),
                                  uint8_t(adler)};
      sink(trailer, 4);
    }
  }
};

TParallelDeflate::TParallelDeflate(int level, int strategy, uint64_t totalBytes, TSink sink,
                                   TFail fail, size_t pieceBytes, int workers)
    : s_(std::make_unique<TState>()) {
  TState& s = *s_;
  s.level = level;
  s.strategy = strategy;
  s.sink = std::move(sink);
  s.fail = fail;
  s.pieceBytes = std::clamp<size_t>(pieceBytes, 1, kMaxPieceBytes);
  const uint64_t pieces = totalBytes == 0 ? 1 : (totalBytes - 1) / s.pieceBytes + 1;
  if (pieces <= 1) {
    s.plain = true;
    const int r = deflateInit2(&s.z, level, Z_DEFLATED, 15, 8, strategy);
    if (r != Z_OK) s.Fail(r);
    s.zOpen = true;
    s.zOut.resize(kOutBlock);
    s.z.next_out = s.zOut.data();
    s.z.avail_out = static_cast<uInt>(s.zOut.size());
    return;
  }
  if (workers <= 0)
    workers = std::clamp(int(std::thread::hardware_concurrency()), 1, kDeflateMaxWorkers);
  workers = int(std::min<uint64_t>(uint64_t(workers), pieces));
  if (workers >= 2) {
    for (int i = 0; i < workers; ++i) {
      try {
        s.threads.emplace_back([&s] { s.Work(); });
      } catch (const std::system_error&) {
        break;  // deflate on the threads there are
      }
    }
  }
  // Each thread deflates one piece while the caller fills one and one waits to be written.
  s.slots.resize(s.threads.empty() ? 1 : s.threads.size() + 2);
}

TParallelDeflate::~TParallelDeflate() = default;

void TParallelDeflate::Write(const uint8_t* data, size_t size) {
  if (s_->plain)
    s_->WritePlain(data, size);
  else
    s_->WritePieces(data, size);
}

void TParallelDeflate::Finish() {
  if (s_->plain)
    s_->FinishPlain();
  else
    s_->FinishPieces();
}

int TParallelDeflate::Workers() const {
  return int(s_->threads.size());
}
