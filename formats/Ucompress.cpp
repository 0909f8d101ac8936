#include "formats/Ucompress.h"

#include <zlib.h>

#include <exception>
#include <vector>

#include "platform/Services.h"
#include "platform/SysUtils.h"

void DescrambleFileToStream(const std::string& FileName, TMemoryStream& Dest, uint16_t Key) {
  const std::vector<uint8_t> in = ReadFileBytes(FileName, Ucompress::kMaxPackedFileBytes);
  const int64_t size = static_cast<int64_t>(in.size());
  Dest.Clear();
  Dest.SetSize(size);
  uint8_t* p = Dest.Memory();
  // The key moves on with the scrambled byte, so each output byte depends on all earlier ones.
  uint32_t k = Key;
  for (int64_t i = 0; i < size; ++i) {
    const uint32_t c = in[i];
    p[i] = static_cast<uint8_t>(c ^ (k >> 8));
    k = (((k + c) & 0xFFFF) * 90466u + 91833u) & 0xFFFF;
  }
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

}  // namespace

void LoadPackedResource(const std::string& FileName, TStream& Stream) {
  if (!FileExists(FileName)) return;
  try {
    TMemoryStream m;
    DescrambleFileToStream(FileName, m, kStartKey);
    TInflater inflater(m.Memory(), m.Size());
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
    Stream.SetPosition(0);
  } catch (const std::exception& e) {
    Services().MessageBox(std::string("解压文件时出现内部错误:\n") + e.what(), "",
                          TMsgDlgType::mtError);
  }
}

}  // namespace Ucompress
