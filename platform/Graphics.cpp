#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

int TFont::Size() const {
  // Points from pixels at 96 pixels per inch: -Height * 72 / 96, rounded.
  return static_cast<int>(std::nearbyint(-Height * 72.0 / 96.0));
}

void TFont::SetSize(int points) {
  Height = -static_cast<int>(std::nearbyint(points * 96.0 / 72.0));
}

// ---- TBitmap ----

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Under AddressSanitizer every picture stays on the heap at its exact size, so a read or write
// past the end of a large picture is still caught there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHugePages = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHugePages = false;
#else
constexpr bool kHugePages = true;
#endif
#else
constexpr bool kHugePages = true;
#endif

// Bytes reserved for a buffer of Bytes: large ones in whole huge pages.
size_t ReserveFor(size_t Bytes) {
  if (!kHugePages) return Bytes;
  return Bytes >= kHugePage ? (Bytes + kHugePage - 1) & ~(kHugePage - 1) : Bytes;
}

bool Mapped(size_t Reserved) {
#ifdef __linux__
  return kHugePages && Reserved >= kHugePage;
#else
  (void)Reserved;
  return false;
#endif
}

// Zeroed memory of ReserveFor(Bytes) bytes. A large picture is a fresh mapping, aligned to and
// advised to use huge pages: the system zeroes it lazily as calloc does, and touching it the
// first time faults once per 2 MiB instead of once per 4 KiB (a third of the time for a full-size
// photo).
uint8_t* Allocate(size_t Bytes) {
  const size_t reserved = ReserveFor(Bytes);
#ifdef __linux__
  if (Mapped(reserved)) {
    const size_t length = reserved + kHugePage;
    void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (start + length > aligned + reserved)
      munmap(reinterpret_cast<void*>(aligned + reserved), start + length - (aligned + reserved));
    madvise(reinterpret_cast<void*>(aligned), reserved, MADV_HUGEPAGE);  // a hint only
    return reinterpret_cast<uint8_t*>(aligned);
  }
#endif
  void* p = std::calloc(reserved, 1);
  if (!p) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

void Free(uint8_t* Data, size_t Reserved) {
  if (!Data) return;
#ifdef __linux__
  if (Mapped(Reserved)) {
    munmap(Data, Reserved);
    return;
  }
#endif
  std::free(Data);
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::TBitmap(const TBitmap& other) { Assign(other); }

TBitmap::TBitmap(TBitmap&& other) noexcept { Swap(other); }

TBitmap& TBitmap::operator=(const TBitmap& other) {
  Assign(other);
  return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    Release();
    Swap(other);
  }
  return *this;
}

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
  Free(data_, reserved_);
  data_ = nullptr;
  reserved_ = 0;
  width_ = height_ = stride_ = 0;
}

void TBitmap::Swap(TBitmap& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(stride_, other.stride_);
  std::swap(data_, other.data_);
  std::swap(reserved_, other.reserved_);
  // Canvases stay with their objects: they point at the TBitmap, not at the pixels.
}

void TBitmap::Reserve(size_t bytes) {
  if (bytes > 0 && ReserveFor(bytes) == reserved_) return;  // the buffer fits: keep it
  uint8_t* data = bytes > 0 ? Allocate(bytes) : nullptr;
  Free(data_, reserved_);
  data_ = data;
  reserved_ = bytes > 0 ? ReserveFor(bytes) : 0;
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) throw std::bad_alloc();
  const int64_t stride = StrideFor(width);
  const int64_t bytes = stride * height;
  if (bytes > kMaxBytes) throw std::bad_alloc();
  uint8_t* const kept = data_;
  Reserve(static_cast<size_t>(bytes));
  // A new buffer is zero already; a kept one (made again at the same size, as commands that
  // redo a picture do) is cleared, which costs far less than touching fresh pages.
  if (data_ && data_ == kept) std::memset(data_, 0, static_cast<size_t>(bytes));
  width_ = width;
  height_ = height;
  stride_ = static_cast<int>(stride);
}

void TBitmap::Assign(const TBitmap& other) {
  if (this == &other) return;
  const size_t bytes = other.ByteCount();
  Reserve(bytes);
  if (bytes > 0) std::memcpy(data_, other.data_, bytes);
  width_ = other.width_;
  height_ = other.height_;
  stride_ = other.stride_;
}

bool TBitmap::SamePixels(const TBitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  const size_t row = static_cast<size_t>(width_) * 3;
  for (int y = 0; y < height_; ++y)
    if (std::memcmp(ScanLine(y), other.ScanLine(y), row) != 0) return false;
  return true;
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

// ---- TCanvas ----

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

void FillSpan(uint8_t* p, int count, uint8_t b, uint8_t g, uint8_t r) {
  for (int i = 0; i < count; ++i, p += 3) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
}

}  // namespace

void TCanvas::FillRect(const TRect& r) {
  if (Brush.Style == TBrushStyle::bsClear) return;
  TBitmap& bmp = *bitmap_;
  const TRect c = Intersect(r, TRect{0, 0, bmp.Width(), bmp.Height()});
  if (c.IsEmpty()) return;
  const TColor color = ColorToRGB(Brush.Color);
  const uint8_t rr = GetRValue(color), gg = GetGValue(color), bb = GetBValue(color);
  uint8_t* first = bmp.ScanLine(c.Top) + c.Left * 3;
  FillSpan(first, c.Width(), bb, gg, rr);
  for (int y = c.Top + 1; y < c.Bottom; ++y)
    std::memcpy(bmp.ScanLine(y) + c.Left * 3, first, static_cast<size_t>(c.Width()) * 3);
}

int RoundRectInset(const TRect& r, int ellipseWidth, int ellipseHeight, int y) {
  const double rx = std::min(std::max(ellipseWidth, 0), r.Width()) / 2.0;
  const double ry = std::min(std::max(ellipseHeight, 0), r.Height()) / 2.0;
  // The ellipse quarter measured at the pixel centre.
  const double cy = y + 0.5;
  double dy = 0;
  if (ry > 0 && cy < r.Top + ry) dy = (r.Top + ry - cy) / ry;
  else if (ry > 0 && cy > r.Bottom - ry) dy = (cy - (r.Bottom - ry)) / ry;
  if (dy > 0 && rx > 0) return static_cast<int>(std::ceil(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy)) - 0.5));
  return 0;
}

void TCanvas::FillRoundRect(const TRect& r, int ellipseWidth, int ellipseHeight) {
  if (Brush.Style == TBrushStyle::bsClear || r.IsEmpty()) return;
  TBitmap& bmp = *bitmap_;
  const TColor color = ColorToRGB(Brush.Color);
  const uint8_t rr = GetRValue(color), gg = GetGValue(color), bb = GetBValue(color);
  const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, bmp.Height());
  for (int y = y0; y < y1; ++y) {
    const int inset = RoundRectInset(r, ellipseWidth, ellipseHeight, y);
    const int x0 = std::max(r.Left + inset, 0), x1 = std::min(r.Right - inset, bmp.Width());
    if (x1 > x0) FillSpan(bmp.ScanLine(y) + x0 * 3, x1 - x0, bb, gg, rr);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
  CopyRect(Bounds(x, y, src.Width(), src.Height()), src, TRect{0, 0, src.Width(), src.Height()});
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& src) {
  CopyRect(r, src, TRect{0, 0, src.Width(), src.Height()});
}

void TCanvas::CopyRect(const TRect& dstRect, const TBitmap& src, const TRect& srcRect) {
  TBitmap& dst = *bitmap_;
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const int dw = dstRect.Width(), dh = dstRect.Height();
  const int sw = srcRect.Width(), sh = srcRect.Height();
  const TRect clip = Intersect(dstRect, TRect{0, 0, dst.Width(), dst.Height()});
  if (clip.IsEmpty()) return;
  const bool sameSize = dw == sw && dh == sh;
  const bool overlap = &src == &dst;
  TBitmap copy;
  const TBitmap* from = &src;
  if (overlap) {  // copying within one bitmap: read from a snapshot
    copy.Assign(src);
    from = &copy;
  }
  // Source column for each destination column of the clipped span: srcLeft + dx * sw / dw.
  std::vector<int> cols;
  if (!sameSize) {
    cols.resize(static_cast<size_t>(clip.Width()));
    for (int x = clip.Left; x < clip.Right; ++x)
      cols[x - clip.Left] = srcRect.Left + static_cast<int>(int64_t(x - dstRect.Left) * sw / dw);
  }
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const int sy = srcRect.Top + static_cast<int>(int64_t(y - dstRect.Top) * sh / dh);
    if (sy < 0 || sy >= from->Height()) continue;
    const uint8_t* srow = from->ScanLine(sy);
    uint8_t* drow = dst.ScanLine(y);
    if (sameSize) {
      int x0 = clip.Left, x1 = clip.Right;
      int sx0 = srcRect.Left + (x0 - dstRect.Left);
      // Clip against the source too.
      if (sx0 < 0) {
        x0 -= sx0;
        sx0 = 0;
      }
      const int sx1 = sx0 + (x1 - x0);
      if (sx1 > from->Width()) x1 -= sx1 - from->Width();
      if (x1 > x0) std::memcpy(drow + x0 * 3, srow + sx0 * 3, static_cast<size_t>(x1 - x0) * 3);
    } else {
      for (int x = clip.Left; x < clip.Right; ++x) {
        const int sx = cols[x - clip.Left];
        if (sx < 0 || sx >= from->Width()) continue;
        const uint8_t* s = srow + sx * 3;
        uint8_t* d = drow + x * 3;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
  }
}

TColor TCanvas::Pixel(int x, int y) const {
  const TBitmap& bmp = *bitmap_;
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return clNone;
  const uint8_t* p = bmp.ScanLine(y) + x * 3;
  return RGB(p[2], p[1], p[0]);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  TBitmap& bmp = *bitmap_;
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
  color = ColorToRGB(color);
  uint8_t* p = bmp.ScanLine(y) + x * 3;
  p[0] = GetBValue(color);
  p[1] = GetGValue(color);
  p[2] = GetRValue(color);
}
