/*
 * Writes frame bundles, and reads them back into bitmaps in three checked stages.
 * ParseFramePackage walks the bytes with TBundleReader, which checks each field against the bytes
 * left and inflates each member to exactly its stated size. DecodeFramePieces then unpacks every
 * piece with Ucompress and decodes it as a JPEG whose dimensions are capped before decoding.
 * LoadFramePackage reads the file within the size limit and runs both stages. Every stage passes
 * std::bad_alloc through unchanged and rewraps other failures in Exception, adding the piece or
 * the file to the message.
 */
#include "formats/FramePackage.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <exception>

#include "formats/Ucompress.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/SysUtils.h"

namespace {

// Little-endian, low byte first: 5 is written as 05 00 00 00.
void PutInt32(std::vector<uint8_t>& out, int64_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Reads the bundle front to back; every read is checked against the bytes that are left.
class TBundleReader {
 public:
  TBundleReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Left() const { return size_ - pos_; }

  // what names the field for the message, for example "it ends inside a piece size" when fewer
  // than 4 bytes remain.
  int32_t Int32(const char* what) {
    if (Left() < 4) throw Exception(std::string("it ends inside ") + what);
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return static_cast<int32_t>(u);
  }

  // Does no bounds check; the caller has already made sure n bytes are left.
  std::string Bytes(size_t n) {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

  // Inflates one zlib stream starting here into exactly size bytes; the position moves to the
  // byte after the stream's end.
  std::vector<uint8_t> Inflate(int64_t size, const std::string& piece) {
    // Sized to the stated length, so inflate never writes past it.
    std::vector<uint8_t> out(static_cast<size_t>(size));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
    zs.next_in = const_cast<Bytef*>(data_ + pos_);
    zs.avail_in = static_cast<uInt>(Left());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(size);
    // Z_FINISH asks for the whole stream in one call. Since the output cannot grow, a longer
    // stream stops with the buffer full.
    int ret = inflate(&zs, Z_FINISH);
    bool filled = zs.avail_out == 0;
    // Example: a piece stated as 100 bytes whose stream would give 120 fills the buffer without
    // reaching its end. The one-byte probe then receives a byte, and the piece is rejected. If the
    // probe gets nothing, ret tells whether the stream ended there.
    if (ret != Z_STREAM_END && (ret == Z_OK || ret == Z_BUF_ERROR) && filled) {
      // The stated size is filled; the stream must end right there and not produce a byte more.
      uint8_t extra = 0;
      zs.next_out = &extra;
      zs.avail_out = 1;
      ret = inflate(&zs, Z_FINISH);
      if (zs.avail_out == 0) {
        inflateEnd(&zs);
        throw Exception(piece + " is longer than its stated size");
      }
    }
    // This is the input the stream consumed, so the position lands just after it and the next
    // member is read from there.
    const size_t used = Left() - zs.avail_in;
    inflateEnd(&zs);
    if (ret == Z_STREAM_END) {
      // A stream that ends early, for example after 80 of 100 stated bytes, leaves output space
      // unfilled.
      if (!filled) throw Exception(piece + " is shorter than its stated size");
      pos_ += used;
      return out;
    }
    // No stream end and no zlib error means all remaining input was used, so the file ended inside
    // the stream.
    if (ret == Z_OK || ret == Z_BUF_ERROR)
      throw Exception(piece + " runs past the end of the file");
    throw Exception(piece + " is damaged");
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> BuildFramePackage(const std::vector<TFramePackageMember>& Members) {
  std::vector<uint8_t> out;
  // The count and every length are written as the 32-bit little-endian values that
  // ParseFramePackage reads.
  PutInt32(out, static_cast<int64_t>(Members.size()));
  for (const TFramePackageMember& m : Members) {
    PutInt32(out, static_cast<int64_t>(m.Name.size()));
    out.insert(out.end(), m.Name.begin(), m.Name.end());
    PutInt32(out, static_cast<int64_t>(m.Data.size()));
    // compressBound leaves room for the worst case; n is then cut to the bytes compress2 actually
    // wrote.
    uLongf n = compressBound(static_cast<uLong>(m.Data.size()));
    std::vector<uint8_t> packed(n);
    if (compress2(packed.data(), &n, m.Data.data(), static_cast<uLong>(m.Data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
      throw Exception("cannot deflate a frame piece");
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(n));
  }
  return out;
}

std::array<std::vector<uint8_t>, kFramePieceCount> ParseFramePackage(const uint8_t* Data,
                                                                     size_t Size) {
  std::array<std::vector<uint8_t>, kFramePieceCount> files;
  // Checked before any reading, so a huge buffer is refused outright.
  if (Size > static_cast<uint64_t>(kMaxFramePackageBytes)) throw Exception("it is too large");
  TBundleReader r(Data, Size);
  const int32_t count = r.Int32("the member count");
  if (count < 1 || count > kFramePieceCount)
    throw Exception("it holds " + std::to_string(count) + " pieces instead of 1 to 8");
  for (int i = 0; i < count; ++i) {
    const int32_t length = r.Int32("a piece name");
    // Names are only ever compared with the eight known ones: no path is built from them.
    constexpr int32_t kNameLength = 5;  // "1.ssl"
    // Both checks come before Bytes, which does no bounds check of its own.
    if (length != kNameLength || r.Left() < size_t(kNameLength))
      throw Exception("a piece name is not one of 1.ssl to 8.ssl");
    const std::string name = r.Bytes(kNameLength);
    if (name[0] < '1' || name[0] > '8' || name.compare(1, 4, ".ssl") != 0)
      throw Exception("a piece name is not one of 1.ssl to 8.ssl");
    // For example, '3' gives 3, index 2, fpTop.
    const int number = name[0] - '0';
    std::vector<uint8_t>& file = files[number - 1];
    // Every accepted piece inflates to at least one byte, so an empty slot means the name has not
    // been seen yet.
    if (!file.empty()) throw Exception("piece " + name + " comes twice");
    const int32_t size = r.Int32("a piece size");
    // A size above the cap is refused before an output buffer of that size is allocated.
    if (size < 1 || size > kMaxFramePieceBytes)
      throw Exception("piece " + name + " states a size of " + std::to_string(size) + " bytes");
    file = r.Inflate(size, "piece " + name);
  }
  // Any bytes after the last stream make the whole bundle invalid rather than being ignored.
  if (r.Left() != 0) throw Exception("bytes follow its last piece");
  return files;
}

TFramePieces DecodeFramePieces(const std::array<std::vector<uint8_t>, kFramePieceCount>& Files) {
  TFramePieces pieces;
  for (int k = 0; k < kFramePieceCount; ++k) {
    const std::string piece = "piece " + std::to_string(k + 1) + ".ssl";
    // All eight pieces are required here, although ParseFramePackage accepts bundles with fewer
    // members.
    if (Files[k].empty()) throw Exception(piece + " is missing");
    TMemoryStream jpeg;
    try {
      // Only bad_alloc keeps its own type; any other unpack failure becomes a message naming the
      // piece.
      Ucompress::UnpackResource(Files[k].data(), static_cast<int64_t>(Files[k].size()), jpeg);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      throw Exception(piece + " is not a packed picture (its data does not unpack)");
    }
    // The size is checked from the picture's header, before any pixel memory is taken: a few
    // bytes can declare a picture of gigabytes.
    auto capped = [&piece](int w, int h) {
      if (w > kMaxFramePieceSide || h > kMaxFramePieceSide)
        throw Exception(piece + " is " + std::to_string(w) + "\xC3\x97" + std::to_string(h) +
                        " pixels, more than the " + std::to_string(kMaxFramePieceSide) +
                        "\xC3\x97" + std::to_string(kMaxFramePieceSide) +
                        " a frame piece may have");
      // Within the cap, the header's size is returned unchanged.
      return TSize{w, h};
    };
    try {
      DecodeJPEGReduced(jpeg.Memory(), static_cast<size_t>(jpeg.Size()), pieces[k], capped);
    } catch (const EJPEGError& e) {
      throw Exception(piece + " is not a JPEG picture that can be read (" + e.what() + ")");
    }
    // Tiles are repeated by their length: a piece without pixels could never fill an edge.
    if (pieces[k].Width() < 1 || pieces[k].Height() < 1) throw Exception(piece + " has no pixels");
  }
  return pieces;
}

TFramePieces LoadFramePackage(const std::string& FileName) {
  const std::string what = "The frame file \"" + FileName + "\"";
  struct stat st;
  // Checked first, so a missing file gets its own message instead of a read error.
  if (::stat(FileName.c_str(), &st) != 0) throw Exception(what + " is missing.");
  std::vector<uint8_t> bytes;
  try {
    // The read itself enforces the size limit, so an oversized file fails here.
    bytes = ReadFileBytes(FileName, kMaxFramePackageBytes);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(what + " can't be read: " + e.what());
  }
  try {
    // A stage's message is appended after the file name, as in "... is damaged: piece 3.ssl is
    // missing.".
    return DecodeFramePieces(ParseFramePackage(bytes.data(), bytes.size()));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(what + " is damaged: " + e.what() + ".");
  }
}
