/*
 * Reads and writes uncompressed 24-bit AVI clips. Loading reads the whole file into memory, then
 * ClipParser walks the RIFF chunk tree, picks the first video stream whose format is 24-bit
 * uncompressed, and copies each of that stream's frame chunks into a TBitmap with row 0 at the
 * top. TAviClip takes the parser's results only after Parse returns, so a throw leaves the clip as
 * it was. Saving builds the whole file in a ByteWriter (header list, one movi list of bottom-up
 * frames, then an idx1 index) and hands the bytes to WriteFileAtomic.
 */
#include "platform/AviClip.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/SysUtils.h"

namespace {

// 100 ms, for clips whose headers give no frame time.
constexpr uint32_t kDefaultMicroSecPerFrame = 100000;
// Limits the recursion in Walk through nested hdrl, movi and rec lists; deeper nesting is refused.
constexpr int kMaxListDepth = 4;

// Packs the characters little-endian, the order RIFF ids have in the file, so a FourCC compares
// directly with U32 read at a chunk's start.
uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

[[noreturn]] void Damaged(const std::string& why) {
  throw Exception("The animation clip is damaged or not supported: " + why + ".");
}

// Public fields hold the result once Parse returns; private fields carry the chosen stream, its
// chunk ids and row order across the walk.
class ClipParser {
 public:
  ClipParser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  void Parse() {
    if (size_ < 12 || U32(0) != FourCC("RIFF") || U32(8) != FourCC("AVI "))
      Damaged("not an AVI file");
    // The RIFF size counts from offset 8, so the data ends at 8 + size; 64 bits keep a size near 4
    // GiB from wrapping. The walk starts at 12, after the "AVI " form type.
    const uint64_t end = 8 + uint64_t(U32(4));
    if (end > size_) Damaged("the file is shorter than its header says");
    Walk(12, end, 0);
    if (frames.empty()) Damaged("it has no frames");
    // Applied when neither avih nor the stream header gave a frame time.
    if (microSecPerFrame == 0) microSecPerFrame = kDefaultMicroSecPerFrame;
  }

  int width = 0;
  int height = 0;
  uint32_t microSecPerFrame = 0;
  std::vector<TBitmap> frames;

 private:
  // Offsets are 64-bit, so at + 4 cannot overflow for offsets built from 32-bit sizes.
  uint32_t U32(uint64_t at) const {
    if (at + 4 > size_) Damaged("a header runs past the end of the file");
    const uint8_t* p = data_ + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
  uint16_t U16(uint64_t at) const {
    if (at + 2 > size_) Damaged("a header runs past the end of the file");
    return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
  }

  // The chunks and lists in [pos, end).
  void Walk(uint64_t pos, uint64_t end, int depth) {
    if (depth > kMaxListDepth) Damaged("its lists are nested too deeply");
    // Each chunk is an 8-byte id and size header, then size bytes padded to even length; a
    // trailing fragment under 8 bytes is ignored.
    while (pos + 8 <= end) {
      const uint32_t id = U32(pos);
      const uint64_t size = U32(pos + 4);
      const uint64_t body = pos + 8;
      // Checked against the enclosing list's end, not just the file, so a child cannot run into
      // the bytes after its list.
      if (body + size > end) Damaged("a chunk runs past the end of its list");
      if (id == FourCC("LIST")) {
        if (size < 4) Damaged("a list is too short");
        const uint32_t type = U32(body);
        if (type == FourCC("hdrl")) {
          Walk(body + 4, body + size, depth + 1);
        } else if (type == FourCC("strl")) {
          ReadStreamList(body + 4, body + size);
        } else if (type == FourCC("movi") || type == FourCC("rec ")) {
          // Frame chunks are matched by the ids ReadStreamList sets, so a movi list before the
          // format is refused. Lists of any other type are skipped whole.
          if (stream_ < 0) Damaged("the frames come before the video format");
          Walk(body + 4, body + size, depth + 1);
        }
      } else if (id == FourCC("avih")) {
        if (size < 56) Damaged("the main header is too short");
        // Only the first avih field, microseconds per frame, is used.
        mainMicroSecPerFrame_ = U32(body);
      } else if (stream_ >= 0 && (id == frameIdDb_ || id == frameIdDc_)) {
        AddFrame(body, size);
      }
      // Example: a chunk of size 5 at pos 12 makes the next pos 12 + 8 + 5 + 1 = 26.
      pos = body + size + (size & 1);
    }
    // Only the outermost walk sets the result: the avih time wins, the stream's scale and rate
    // time is the fallback.
    if (depth == 0) microSecPerFrame = mainMicroSecPerFrame_ ? mainMicroSecPerFrame_ : streamTime_;
  }

  // One stream's header and format; the first video stream is the one shown.
  void ReadStreamList(uint64_t pos, uint64_t end) {
    // Counts every stream list, video or not, because the number becomes the prefix of the
    // stream's chunk ids.
    const int number = streamCount_++;
    if (stream_ >= 0) return;
    bool video = false;
    while (pos + 8 <= end) {
      const uint32_t id = U32(pos);
      const uint64_t size = U32(pos + 4);
      const uint64_t body = pos + 8;
      if (body + size > end) Damaged("a chunk runs past the end of its list");
      if (id == FourCC("strh")) {
        if (size < 32) Damaged("the stream header is too short");
        video = U32(body) == FourCC("vids");
        // scale / rate is seconds per frame. Example: scale 1, rate 25 gives 1 × 1000000 / 25 =
        // 40000 microseconds.
        const uint64_t scale = U32(body + 20), rate = U32(body + 24);
        if (video && scale > 0 && rate > 0)
          streamTime_ = static_cast<uint32_t>(
              std::min<uint64_t>(scale * 1000000 / rate, std::numeric_limits<uint32_t>::max()));
      } else if (id == FourCC("strf") && video) {
        // video was set by a strh earlier in the same list, so a strf without one is skipped.
        ReadFormat(body, size);
        if (number > 99) Damaged("too many streams");
        stream_ = number;
        // Two decimal digits form the id: stream 3 gives "03db" and "03dc".
        const char tens = static_cast<char>('0' + number / 10),
                   ones = static_cast<char>('0' + number % 10);
        const char db[5] = {tens, ones, 'd', 'b', 0}, dc[5] = {tens, ones, 'd', 'c', 0};
        frameIdDb_ = FourCC(db);
        frameIdDc_ = FourCC(dc);
      }
      pos = body + size + (size & 1);
    }
  }

  // BITMAPINFOHEADER: only uncompressed 24-bit frames.
  void ReadFormat(uint64_t body, uint64_t size) {
    if (size < 40 || U32(body) < 40) Damaged("the frame format is too short");
    const int32_t w = I32(body + 4), h = I32(body + 8);
    const uint16_t bits = U16(body + 14);
    const uint32_t compression = U32(body + 16);
    if (bits != 24 || compression != 0) Damaged("only uncompressed 24-bit frames can be shown");
    // A negative height means rows are stored top-down; the absolute value is taken in 64 bits so
    // the most negative int32 cannot overflow.
    const int64_t absH = h < 0 ? -int64_t(h) : int64_t(h);
    if (w < 1 || w > TAviClip::kMaxSide || absH < 1 || absH > TAviClip::kMaxSide)
      Damaged("the frame size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
    width = w;
    height = static_cast<int>(absH);
    topDown_ = h < 0;
  }

  void AddFrame(uint64_t body, uint64_t size) {
    // Checked before every frame, repeats included.
    if (static_cast<int>(frames.size()) >= TAviClip::kMaxFrames) Damaged("it has too many frames");
    if (size == 0) {
      // An empty frame chunk repeats the frame before it.
      if (frames.empty()) Damaged("the first frame is empty");
      frames.push_back(frames.back());
      return;
    }
    // File rows use the same padded stride as TBitmap rows; bytes past stride × height are
    // ignored.
    const uint64_t stride = uint64_t(TBitmap::StrideFor(width));
    if (size < stride * uint64_t(height)) Damaged("a frame is shorter than its size says");
    TBitmap frame(width, height);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
      // Bottom-up data stores the picture's bottom row first, so y = 0 reads the last stored row.
      const int srcRow = topDown_ ? y : height - 1 - y;
      std::memcpy(frame.ScanLine(y), data_ + body + uint64_t(srcRow) * stride, rowBytes);
    }
    frames.push_back(std::move(frame));
  }

  const uint8_t* data_;
  size_t size_;
  int streamCount_ = 0;
  int stream_ = -1;
  uint32_t frameIdDb_ = 0, frameIdDc_ = 0;
  bool topDown_ = false;
  uint32_t mainMicroSecPerFrame_ = 0;
  uint32_t streamTime_ = 0;
};

// Appends little-endian values; chunk sizes are written as 0 by Open and patched by Close.
class ByteWriter {
 public:
  std::vector<uint8_t> bytes;

  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Id(const char (&s)[5]) { U32(FourCC(s)); }
  // Starts a chunk or list and returns where its size goes.
  size_t Open(const char (&id)[5]) {
    Id(id);
    const size_t at = bytes.size();
    U32(0);
    return at;
  }
  void Close(size_t sizeAt) {
    // The size counts bytes after the 4-byte size field. A child must be closed before its parent
    // so the parent's size includes the child's pad byte.
    const uint32_t size = static_cast<uint32_t>(bytes.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) bytes[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
    if (size & 1) bytes.push_back(0);
  }
};

}  // namespace

void TAviClip::LoadFromFile(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadFileBytes(fileName, kMaxFileBytes);
  LoadFromBytes(bytes.data(), bytes.size());
}

void TAviClip::LoadFromBytes(const uint8_t* data, size_t size) {
  // The cap is checked here too because bytes can be passed without LoadFromFile.
  if (size > kMaxFileBytes) Damaged("the file is too large");
  ClipParser parser(data, size);
  parser.Parse();
  // Assigned only after Parse succeeds, so a damaged clip changes nothing.
  width_ = parser.width;
  height_ = parser.height;
  microSecPerFrame_ = parser.microSecPerFrame;
  frames_ = std::move(parser.frames);
}

void TAviClip::Clear() {
  width_ = height_ = 0;
  microSecPerFrame_ = 0;
  frames_.clear();
}

void SaveAviClip(const std::string& path, const std::vector<TBitmap>& frames,
                 uint32_t microSecPerFrame) {
  if (frames.empty()) throw Exception("An animation clip needs at least one frame.");
  if (frames.size() > size_t(TAviClip::kMaxFrames))
    throw Exception("An animation clip can have at most " + std::to_string(TAviClip::kMaxFrames) +
                    " frames.");
  const int w = frames[0].Width(), h = frames[0].Height();
  if (w < 1 || h < 1 || w > TAviClip::kMaxSide || h > TAviClip::kMaxSide)
    throw Exception("The frame size of an animation clip is out of range.");
  for (const TBitmap& f : frames)
    if (f.Width() != w || f.Height() != h)
      throw Exception("All frames of an animation clip must have the same size.");
  if (microSecPerFrame == 0) microSecPerFrame = kDefaultMicroSecPerFrame;

  const uint32_t stride = static_cast<uint32_t>(TBitmap::StrideFor(w));
  const uint32_t frameBytes = stride * static_cast<uint32_t>(h);
  const auto count = static_cast<uint32_t>(frames.size());
  // Headers, then per frame its chunk and its index entry; nothing the reader would refuse.
  const uint64_t total = 512 + uint64_t(count) * (uint64_t(frameBytes) + 8 + 16);
  if (total > TAviClip::kMaxFileBytes) throw Exception("The animation clip is too large.");
  ByteWriter out;
  out.bytes.reserve(size_t(frameBytes + 24) * count + 512);

  const size_t riff = out.Open("RIFF");
  out.Id("AVI ");
  const size_t hdrl = out.Open("LIST");
  out.Id("hdrl");
  const size_t avih = out.Open("avih");
  out.U32(microSecPerFrame);
  // Maximum bytes per second: one frame's bytes times frames per second, capped at the field's
  // range.
  out.U32(static_cast<uint32_t>(std::min<uint64_t>(
      uint64_t(frameBytes) * 1000000 / microSecPerFrame, std::numeric_limits<uint32_t>::max())));
  out.U32(0);     // padding granularity
  out.U32(0x10);  // has an index
  out.U32(count);
  out.U32(0);  // initial frames
  out.U32(1);  // streams
  out.U32(frameBytes);
  out.U32(static_cast<uint32_t>(w));
  out.U32(static_cast<uint32_t>(h));
  for (int i = 0; i < 4; ++i) out.U32(0);
  out.Close(avih);

  const size_t strl = out.Open("LIST");
  out.Id("strl");
  const size_t strh = out.Open("strh");
  out.Id("vids");
  out.Id("DIB ");
  out.U32(0);                 // flags
  out.U16(0);                 // priority
  out.U16(0);                 // language
  out.U32(0);                 // initial frames
  // With rate 1000000 a reader's scale × 1000000 / rate gives back microSecPerFrame exactly.
  out.U32(microSecPerFrame);  // scale / rate = seconds per frame
  out.U32(1000000);
  out.U32(0);  // start
  out.U32(count);
  out.U32(frameBytes);
  out.U32(0xFFFFFFFFu);  // default quality
  out.U32(frameBytes);
  out.U16(0);
  out.U16(0);
  out.U16(static_cast<uint16_t>(w));
  out.U16(static_cast<uint16_t>(h));
  out.Close(strh);
  const size_t strf = out.Open("strf");
  out.U32(40);
  out.U32(static_cast<uint32_t>(w));
  out.U32(static_cast<uint32_t>(h));  // positive: rows bottom-up
  out.U16(1);
  out.U16(24);
  out.U32(0);  // uncompressed
  out.U32(frameBytes);
  for (int i = 0; i < 4; ++i) out.U32(0);
  out.Close(strf);
  out.Close(strl);
  out.Close(hdrl);

  const size_t movi = out.Open("LIST");
  // Index offsets count from the "movi" id just after the list's size field, so the first frame's
  // offset is 0.
  const size_t moviStart = out.bytes.size();
  out.Id("movi");
  std::vector<uint32_t> offsets;
  offsets.reserve(count);
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  for (const TBitmap& f : frames) {
    offsets.push_back(static_cast<uint32_t>(out.bytes.size() - moviStart));
    const size_t chunk = out.Open("00db");
    // Bottom row first and each row zero-padded to stride, matching the positive height in the
    // format.
    for (int y = h - 1; y >= 0; --y) {
      const uint8_t* row = f.ScanLine(y);
      out.bytes.insert(out.bytes.end(), row, row + rowBytes);
      out.bytes.resize(out.bytes.size() + (stride - rowBytes), 0);
    }
    out.Close(chunk);
  }
  out.Close(movi);

  // The index follows the movi list inside RIFF; ClipParser skips it when reading.
  const size_t idx1 = out.Open("idx1");
  for (uint32_t offset : offsets) {
    out.Id("00db");
    out.U32(0x10);  // key frame
    out.U32(offset);
    out.U32(frameBytes);
  }
  out.Close(idx1);
  // RIFF closes last so its size covers every list and the index.
  out.Close(riff);
  WriteFileAtomic(path, out.bytes.data(), out.bytes.size());
}
