// One zlib stream deflated on several threads.
//
// Deflating at a high level is slow on one core, and the stream format lets the work be split:
// the data is cut into pieces, each piece is deflated on its own with the 32 KB before it set as
// its dictionary (so matches reach back over the cut as in one stream) and ends with a sync
// flush on a byte boundary, and the pieces are joined behind the first piece's zlib header with
// one Adler-32 of all the data at the end. The result inflates to the same bytes; it is a few
// bytes per piece larger than one stream. The output depends only on the data, the level, the
// strategy and the piece size, never on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The size of one piece: large enough that the cuts cost next to nothing in size.
constexpr size_t kDeflatePieceBytes = size_t(2) << 20;
// More threads than this gain little and only hold more pieces in memory.
constexpr int kDeflateMaxWorkers = 16;

class TParallelDeflate {
 public:
  // Receives the compressed stream in order, on the thread that calls Write and Finish.
  using TSink = std::function<void(const uint8_t* data, size_t size)>;
  // Called with a zlib error code on the calling thread; it must throw.
  using TFail = void (*)(int code);

  // totalBytes is how much data will be written. Data that fits in one piece is deflated as
  // one plain stream on the calling thread, fed call by call exactly as zlib's deflate would be.
  // workers 0 takes the processor count (at most kDeflateMaxWorkers); 1 deflates the pieces on
  // the calling thread.
  TParallelDeflate(int level, int strategy, uint64_t totalBytes, TSink sink, TFail fail,
                   size_t pieceBytes = kDeflatePieceBytes, int workers = 0);
  // Stops the threads (a failure may leave pieces unwritten).
  ~TParallelDeflate();
  TParallelDeflate(const TParallelDeflate&) = delete;
  TParallelDeflate& operator=(const TParallelDeflate&) = delete;

  void Write(const uint8_t* data, size_t size);
  // Ends the stream: the last piece, then the Adler-32.
  void Finish();

  // The number of threads this stream deflates on besides the calling one.
  int Workers() const;

 private:
  struct TState;
  std::unique_ptr<TState> s_;
};
