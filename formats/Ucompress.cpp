#include "formats/Ucompress.h"

#include <zlib.h>

#include <exception>
#include <vector>

#include "platform/Services.h"
#include "platform/SysUtils.h"

void DescrambleBytes(const uint8_t* in, int64_t size, uint8_t* out, uint16_t Key) {
  // The key moves on with the scrambled byte: k' = (k + c) * A + B = A * k + D(c) (mod 2^16),
  // where D(c) = A * c + B needs no earlier key. Four steps at once make the chain that waits on
  // the previous key one multiply and one add per four bytes instead of per byte.
  constexpr uint32_t A = 90466u, B = 91833u;
  constexpr uint32_t A2 = A * A, A3 = A2 * A, A4 = A3 * A;  // wrap mod 2^32, kept mod 2^16 below
  uint32_t k = Key;
  int64_t i = 0;
  for (; i + 4 <= size; i += 4) {
    const uint32_t c0 = in[i], c1 = in[i + 1], c2 = in[i + 2], c3 = in[i + 3];
    const uint32_t d0 = A * c0 + B, d1 = A * c1 + B, d2 = A * c2 + B, d3 = A * c3 + B;
    const uint32_t k1 = A * k + d0;
    const uint32_t k2 = A2 * k + (A * d0 + d1);
    const uint32_t k3 = A3 * k + (A2 * d0 + A * d1 + d2);
    out[i] = static_cast<uint8_t>(c0 ^ (k >> 8));
    out[i + 1] = static_cast<uint8_t>(c1 ^ ((k1 & 0xFFFF) >> 8));
    out[i + 2] = static_cast<uint8_t>(c2 ^ ((k2 & 0xFFFF) >> 8));
    out[i + 3] = static_cast<uint8_t>(c3 ^ ((k3 & 0xFFFF) >> 8));
    k = (A4 * k + (A3 * d0 + A2 * d1 + A * d2 + d3)) & 0xFFFF;
  }
  for (; i < size; ++i) {
    const uint32_t c = in[i];
    out[i] = static_cast<uint8_t>(c ^ (k >> 8));
    k = ((k + c) * A + B) & 0xFFFF;
  }
}

void DescrambleFileToStream(const std::string& FileName, TMemoryStream& Dest, uint16_t Key) {
  const std::vector<uint8_t> in = ReadFileBytes(FileName, Ucompress::kMaxPackedFileBytes);
  const int64_t size = static_cast<int64_t>(in.size());
  Dest.Clear();
  Dest.SetSize(size);
  DescrambleBytes(in.data(), size, Dest.Memory(), Key);
  Dest.SetPosition(0);
}

namespace Ucompress {

namespace {

// Inflated bytes move to the destination in blocks of this size.
constexpr int kBlockBytes = 16534;

// Owns a zlib inflating state for the length of one read.
class TInflater {
 public:
  TInflater(const uint8_t* data, int64_t size) {
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = 0;
    rest_ = size;
    if (inflateInit(&zs_) != Z_OK) throw Exception("error");
  }
  ~TInflater() { inflateEnd(&zs_); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Fills buffer with up to count payload bytes; 0 at the end of the stream, at the end of a
  // file cut short, or when nothing more can come. Throws Exception("error") on damaged data and
  // on a stream that asks for a preset dictionary (packed resources have none).
  int Read(uint8_t* buffer, int count) {
    if (ended_) return 0;
    zs_.next_out = buffer;
    zs_.avail_out = static_cast<uInt>(count);
    while (zs_.avail_out > 0) {
      if (zs_.avail_in == 0 && rest_ > 0) {
        // Feed the input in pieces zlib's 32-bit counters can hold.
        const int64_t piece = rest_ < (int64_t(1) << 30) ? rest_ : (int64_t(1) << 30);
        zs_.avail_in = static_cast<uInt>(piece);
        rest_ -= piece;
      }
      const uInt before_in = zs_.avail_in;
      const uInt before_out = zs_.avail_out;
      const int ret = inflate(&zs_, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        // Bytes after the end of the stream belong to no payload: they are left unread.
        ended_ = true;
        break;
      }
      if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_STREAM_ERROR || ret == Z_MEM_ERROR)
        throw Exception("error");
      if (zs_.avail_in == before_in && zs_.avail_out == before_out) {
        // No progress: the input ran out inside the stream (a file cut short). What was
        // inflated so far is all there is.
        ended_ = true;
        break;
      }
    }
    return count - static_cast<int>(zs_.avail_out);
  }

 private:
  z_stream zs_{};
  int64_t rest_ = 0;
  bool ended_ = false;
};

// Inflates the unscrambled bytes and appends the payload to Stream; throws on damaged data and
// on a payload past the bound.
void InflateTo(const uint8_t* data, int64_t size, TStream& Stream) {
  TInflater inflater(data, size);
  std::vector<uint8_t> buffer(kBlockBytes);
  int64_t total = 0;
  for (;;) {
    const int n = inflater.Read(buffer.data(), kBlockBytes);
    if (n == 0) break;
    total += n;
    // A payload past the bound is refused before it is written.
    if (total > kMaxPayloadBytes) throw Exception("error");
    Stream.WriteBuffer(buffer.data(), n);
  }
}

}  // namespace

void LoadPackedResource(const std::string& FileName, TStream& Stream) {
  if (!FileExists(FileName)) return;
  try {
    TMemoryStream m;
    DescrambleFileToStream(FileName, m, kStartKey);
    InflateTo(m.Memory(), m.Size(), Stream);
    Stream.SetPosition(0);
  } catch (const std::exception& e) {
    Services().MessageBox(std::string("解压文件时出现内部错误:\n") + e.what(), "",
                          TMsgDlgType::mtError);
  }
}

void UnpackResource(const uint8_t* Data, int64_t Size, TStream& Stream) {
  if (Size < 0 || Size > kMaxPackedFileBytes) throw Exception("error");
  std::vector<uint8_t> plain(static_cast<size_t>(Size));
  DescrambleBytes(Data, Size, plain.data(), kStartKey);
  InflateTo(plain.data(), Size, Stream);
  Stream.SetPosition(0);
}

}  // namespace Ucompress
