#include "platform/JPEG.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg reports errors through a callback that must not return. Its default ends the process;
// ours jumps back to the routine that called libjpeg, which cleans up and throws. Only C frames
// and plain structs lie between the setjmp and the longjmp, so no destructor is skipped.

namespace {

// A progressive file can ask for any number of scans, each a pass over the whole picture; no
// real encoder writes more than a few dozen.
constexpr int kMaxScans = 1000;

struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  int code;
  char message[JMSG_LENGTH_MAX];
  bool damageIsFatal;  // damage warnings end decoding
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  err->code = cinfo->err->msg_code;
  cinfo->err->format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) {
  Fail(cinfo);
}

// Warnings that mean the pixels are not what the file was meant to hold.
bool IsDamage(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  if (err->damageIsFatal && IsDamage(cinfo->err->msg_code)) Fail(cinfo);
  cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}  // never print to stderr

void ProgressMonitor(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    err->code = 0;
    std::snprintf(err->message, sizeof err->message, "The JPEG file has more than %d scans.",
                  kMaxScans);
    std::longjmp(err->jump, 1);
  }
}

void InitErrorManager(TErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.code = 0;
  err.message[0] = '\0';
  err.damageIsFatal = false;
}

[[noreturn]] void ThrowJPEGError(const TErrorManager& err) {
  if (err.code == 0) throw EJPEGError(0, err.message);
  throw EJPEGError(err.code, "JPEG error #" + std::to_string(err.code) + ": " + err.message);
}

inline uint8_t MulDiv255(unsigned a, unsigned b) {
  // a * b / 255 never falls on a half, so this is exact rounding.
  return static_cast<uint8_t>((a * b + 127) / 255);
}

// CMYK samples to BGR. Adobe's files store the inks inverted (0 = full ink).
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = MulDiv255(y, k);
    bgr[1] = MulDiv255(m, k);
    bgr[2] = MulDiv255(c, k);
  }
}

struct TDecodeState {
  jpeg_decompress_struct cinfo;
  TErrorManager err;
  jpeg_progress_mgr progress;
};

// Holds the libjpeg part; returns false with err filled when libjpeg failed.
bool RunDecode(TDecodeState& s, const uint8_t* data, size_t size, TBitmap& out,
               std::vector<uint8_t>& cmykRow, size_t& consumed, std::string& ownError,
               const std::function<TSize(int, int)>* needed) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  if (setjmp(s.err.jump)) return false;
  // Until the last row is in, damage is an error.
  s.err.damageIsFatal = true;
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &s.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (needed && *needed) {
    const TSize least =
        (*needed)(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    for (unsigned d : {8u, 4u, 2u})
      if ((int64_t(cinfo.image_width) + d - 1) / d >= least.cx &&
          (int64_t(cinfo.image_height) + d - 1) / d >= least.cy) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = d;
        break;
      }
  }

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&cinfo);
  const int64_t w = cinfo.output_width, h = cinfo.output_height;
  if (!PictureSizeAllowed(w, h)) {
    ownError = PictureTooLargeMessage(w, h);
    return true;
  }

  jpeg_start_decompress(&cinfo);
  // Allocation failures are C++ exceptions: they are caught by the caller, which destroys cinfo.
  out.SetSize(static_cast<int>(w), static_cast<int>(h));
  if (cmyk) cmykRow.resize(static_cast<size_t>(w) * 4);
  JSAMPROW rows[16];
  const int batch = cmyk ? 1 : std::min(cinfo.rec_outbuf_height, 16);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    if (cmyk) {
      rows[0] = cmykRow.data();
      jpeg_read_scanlines(&cinfo, rows, 1);
      CmykRowToBgr(cmykRow.data(), out.ScanLine(y), static_cast<int>(w), cinfo.saw_Adobe_marker);
    } else {
      const int n = std::min<int>(batch, static_cast<int>(h) - y);
      for (int i = 0; i < n; ++i) rows[i] = out.ScanLine(y + i);
      jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
  }
  // The pixels are complete; what follows (the end marker, trailing bytes) can't spoil them.
  s.err.damageIsFatal = false;
  jpeg_finish_decompress(&cinfo);
  consumed = size - cinfo.src->bytes_in_buffer;
  return true;
}

}  // namespace

namespace {

size_t Decode(const uint8_t* data, size_t size, TBitmap& bmp,
              const std::function<TSize(int, int)>* needed) {
  TDecodeState s;
  std::memset(&s.cinfo, 0, sizeof s.cinfo);
  InitErrorManager(s.err);
  s.cinfo.err = &s.err.pub;
  std::memset(&s.progress, 0, sizeof s.progress);
  s.progress.progress_monitor = ProgressMonitor;
  TBitmap out;
  std::vector<uint8_t> cmykRow;
  size_t consumed = 0;
  std::string ownError;
  bool ok;
  try {
    ok = RunDecode(s, data, size, out, cmykRow, consumed, ownError, needed);
  } catch (...) {
    jpeg_destroy_decompress(&s.cinfo);
    throw;
  }
  jpeg_destroy_decompress(&s.cinfo);
  if (!ok) ThrowJPEGError(s.err);
  if (!ownError.empty()) throw EJPEGError(0, ownError);
  bmp.Swap(out);
  return consumed;
}

}  // namespace

size_t DecodeJPEG(const uint8_t* data, size_t size, TBitmap& bmp) {
  return Decode(data, size, bmp, nullptr);
}

size_t DecodeJPEGReduced(const uint8_t* data, size_t size, TBitmap& bmp,
                         const std::function<TSize(int Width, int Height)>& NeededSize) {
  return Decode(data, size, bmp, &NeededSize);
}

namespace {

struct TEncodeState {
  jpeg_compress_struct cinfo;
  TErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool RunEncode(TEncodeState& s, const TBitmap& bmp, int quality) {
  jpeg_compress_struct& cinfo = s.cinfo;
  if (setjmp(s.err.jump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &s.buffer, &s.size);
  cinfo.image_width = static_cast<JDIMENSION>(bmp.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bmp.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[16];
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    const int n = std::min(16, bmp.Height() - y);
    // libjpeg only reads the rows it is given.
    for (int i = 0; i < n; ++i) rows[i] = const_cast<JSAMPROW>(bmp.ScanLine(y + i));
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

void EncodeJPEG(const TBitmap& bmp, int quality, TStream& stream) {
  TEncodeState s;
  std::memset(&s.cinfo, 0, sizeof s.cinfo);
  InitErrorManager(s.err);
  s.cinfo.err = &s.err.pub;
  const bool ok = RunEncode(s, bmp, std::clamp(quality, 1, 100));
  jpeg_destroy_compress(&s.cinfo);
  struct TFree {
    unsigned char* p;
    ~TFree() { std::free(p); }
  } owner{s.buffer};
  if (!ok) ThrowJPEGError(s.err);
  stream.WriteBuffer(s.buffer, static_cast<int64_t>(s.size));
}

// ---- TJPEGImage ----

void TJPEGImage::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t left = std::max<int64_t>(stream.Size() - start, 0);
  size_t used;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    // Decode from the stream's own memory: no copy of the file.
    used = DecodeJPEG(memory->Memory() + std::min(start, memory->Size()), static_cast<size_t>(left),
                      bitmap_);
  } else {
    if (static_cast<uint64_t>(left) > kMaxStreamFileBytes)
      throw EJPEGError(0, "The JPEG data is too large.");
    std::vector<uint8_t> data(static_cast<size_t>(left));
    stream.ReadBuffer(data.data(), left);
    used = DecodeJPEG(data.data(), data.size(), bitmap_);
  }
  stream.SetPosition(start + static_cast<int64_t>(used));
}

void TJPEGImage::SaveToStream(TStream& stream) {
  EncodeJPEG(bitmap_, quality_, stream);
}

void TJPEGImage::AssignTo(TBitmap& dest) {
  dest.Swap(bitmap_);
  bitmap_.SetSize(0, 0);
}

void TJPEGImage::SetCompressionQuality(int quality) {
  quality_ = std::clamp(quality, 1, 100);
}
