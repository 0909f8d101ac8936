/*
 * Maps 24-bit bitmaps to at most 256 palette indices. ReduceBitmapColors picks a palette by
 * ColorReduction: a fixed palette built here, an octree-optimized one, or the caller's. It then
 * picks a lookup that finds a colour's palette entry and runs the chosen dither engine over the
 * rows, through a TDIBReader and a TDIBWriter. The engines alternate row direction; the
 * error-diffusion ones keep per-column error accumulators and add shares of each pixel's error to
 * pixels not yet visited. The writer builds the indexed image privately and moves it into its
 * target only when destroyed.
 */
#include "formats/GIFColorReduction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/Picture.h"

namespace {

// The 20 static colours of the screen palette: ten at its start, ten at its end.
constexpr TGIFColor kStaticColors[20] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// Keeps a colour plus its diffused error within a byte: 250 + 12 gives 255 and 5 - 9 gives 0.
inline uint8_t Clamp255(int v) {
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

// ---- Palettes ----

TGIFPalette CreateWebPalette() {
  // Six levels per channel, in steps of 51 from 0 to 255. The entry is r * 36 + g * 6 + b with
  // blue varying fastest, so levels (5, 2, 0) are entry 192.
  TGIFPalette p;
  p.reserve(216);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
  return p;
}

TGIFPalette CreateMonochromePalette() {
  return {{0, 0, 0}, {255, 255, 255}};
}

TGIFPalette CreateFourGrayPalette() {
  return {{0x00, 0x00, 0x00}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xFF, 0xFF, 0xFF}};
}

TGIFPalette CreateGrayScalePalette() {
  TGIFPalette p(256);
  for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return p;
}

TGIFPalette CreateSystemPalette() {
  return TGIFPalette(std::begin(kStaticColors), std::end(kStaticColors));
}

TGIFPalette CreateScreenHalftonePalette() {
  // The layout is the first 10 static colours, the 216 cube colours, 20 extra greys and the last
  // 10 static colours, 256 entries in all.
  TGIFPalette p(kStaticColors, kStaticColors + 10);
  const TGIFPalette web = CreateWebPalette();
  p.insert(p.end(), web.begin(), web.end());
  // Four greys inside each of the five steps of the cube's grey axis.
  for (int step = 0; step < 5; ++step)
    for (int j = 1; j <= 4; ++j) {
      // Step 0 gives 10, 20, 31 and 41, and step 4 gives 214, 224, 235 and 245, each strictly
      // between two cube levels.
      const uint8_t v = uint8_t(step * 51 + (51 * j + 2) / 5);
      p.push_back({v, v, v});
    }
  p.insert(p.end(), kStaticColors + 10, kStaticColors + 20);
  return p;
}

// ---- DIB reader and writer ----

TDIBReader::TDIBReader(const TBitmap& Bitmap, TPixelFormat) : bitmap_(&Bitmap) {}

TDIBWriter::TDIBWriter(TIndexedBitmap& Target, TPixelFormat PixelFormat, int Width, int Height,
                       const TGIFPalette& Palette)
    : target_(&Target) {
  // Only 8-bit indices and 24-bit pixels are supported. The dimensions are checked before any
  // pixel memory is allocated.
  if (PixelFormat != pf8bit && PixelFormat != pf24bit)
    throw GIFException("Unsupported PixelFormat");
  if (Width <= 0 || Height <= 0) throw GIFException("Invalid image dimensions");
  // A size the picture code refuses is reported as an allocation failure.
  if (!PictureSizeAllowed(Width, Height)) throw std::bad_alloc();
  image_.PixelFormat = PixelFormat;
  image_.Width = Width;
  image_.Height = Height;
  if (PixelFormat == pf8bit) {
    // The palette is cut to 256 entries and padded to 256. ImportantColors records how many are
    // real, for example 16 for a 16-colour palette.
    const size_t used = std::min<size_t>(Palette.size(), 256);
    image_.Palette.assign(Palette.begin(), Palette.begin() + ptrdiff_t(used));
    image_.Palette.resize(256);
    image_.ImportantColors = int(used);
    // One index byte per pixel, with the product taken in 64 bits.
    image_.Indices.resize(size_t(int64_t(Width) * Height));
  } else {
    image_.Bitmap.SetSize(Width, Height);
  }
}

// Hands the finished image to the target. Until the writer is destroyed the target is not filled,
// which is why ReduceBitmapColors scopes its writer.
TDIBWriter::~TDIBWriter() {
  *target_ = std::move(image_);
}

// Rows of 8-bit images come from the index buffer and rows of 24-bit images from the bitmap. A row
// outside 0..Height - 1 throws.
uint8_t* TDIBWriter::GetScanline(int Row) {
  if (image_.PixelFormat == pf8bit ? image_.Indices.empty() : image_.Bitmap.Empty())
    throw GIFException("Image has no DIB");
  if (Row < 0 || Row >= image_.Height) throw EInvalidGraphic("Scan line index out of range");
  return image_.PixelFormat == pf8bit ? image_.ScanLine(Row) : image_.Bitmap.ScanLine(Row);
}

// ---- Lookups ----

namespace {
// A direct-mapped cache of 65536 slots, each two words: the key and the palette index.
constexpr int kSlowCacheBits = 16;
constexpr uint32_t kSlowCacheSize = 1u << kSlowCacheBits;
// Bit 24 lies above the 24 RGB bits and marks a slot as filled, so a zeroed slot cannot be taken
// for a cached RGB 0.
constexpr uint32_t kSlowCacheValid = 1u << 24;

// Multiplies by a fixed odd constant and keeps the top 16 bits as the slot. Colours that share a
// slot overwrite each other.
inline uint32_t SlowCacheSlot(uint32_t rgb) {
  return (rgb * 2654435761u) >> (32 - kSlowCacheBits);
}
}  // namespace

// Only the first 256 palette entries are used. The cache starts zeroed, with every slot empty.
TSlowColorLookup::TSlowColorLookup(const TGIFPalette& Palette)
    : TColorLookup(int(std::min<size_t>(Palette.size(), 256))),
      palette_(Palette.begin(), Palette.begin() + Colors),
      cache_(new uint32_t[2 * kSlowCacheSize]()) {}

TSlowColorLookup::~TSlowColorLookup() = default;

uint8_t TSlowColorLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                                 uint8_t& B) {
  // An empty palette maps every colour to index 0 and black.
  if (Colors <= 0) {
    R = G = B = 0;
    return 0;
  }
  const uint32_t rgb = uint32_t(Red) << 16 | uint32_t(Green) << 8 | Blue;
  // A hit returns the stored index without a search; a miss searches and replaces the slot.
  uint32_t* slot = &cache_[2 * SlowCacheSlot(rgb)];
  int index;
  if (slot[0] == (rgb | kSlowCacheValid)) {
    index = int(slot[1]);
  } else {
    index = Nearest(Red, Green, Blue);
    slot[0] = rgb | kSlowCacheValid;
    slot[1] = uint32_t(index);
  }
  const TGIFColor& c = palette_[index];
  R = c.Red;
  G = c.Green;
  B = c.Blue;
  return uint8_t(index);
}

// The nearest entry by squared distance, the first of equals. Only the cell's candidates are
// compared: an entry left out is farther from every point of the cell than some other entry is
// from the cell's farthest point, so it can be neither the nearest nor tied with it.
int TSlowColorLookup::Nearest(uint8_t Red, uint8_t Green, uint8_t Blue) {
  // The 32 x 32 x 32 cell table is allocated on the first miss.
  if (cells_.empty()) cells_.assign(32 * 32 * 32, 0);
  // Each cell covers 8 values per channel: (200, 13, 255) falls in cell 25 << 10 | 1 << 5 | 31.
  const int cell = (Red >> 3) << 10 | (Green >> 3) << 5 | (Blue >> 3);
  uint32_t info = cells_[size_t(cell)];
  // Zero means the cell has no candidate list yet. A built entry is never zero, because its count
  // is at least 1.
  if (info == 0) {
    const int lo[3] = {Red & ~7, Green & ~7, Blue & ~7};
    std::vector<int> minDist(static_cast<size_t>(Colors)), maxDist(static_cast<size_t>(Colors));
    // bound ends as the smallest squared distance, over all entries, from an entry to its farthest
    // point of the cell.
    int bound = 1 << 30;
    for (int i = 0; i < Colors; ++i) {
      const int v[3] = {palette_[i].Red, palette_[i].Green, palette_[i].Blue};
      int dmin = 0, dmax = 0;
      for (int k = 0; k < 3; ++k) {
        const int a = lo[k], b = lo[k] + 7;
        // Per channel, near is the distance from the entry to the cell's span lo..lo + 7 (zero
        // inside it), and far is the distance to the span's farther end. For example, 210 against
        // 200..207 gives near 3 and far 10.
        const int near = v[k] < a ? a - v[k] : (v[k] > b ? v[k] - b : 0);
        const int far = std::max(std::abs(v[k] - a), std::abs(v[k] - b));
        dmin += near * near;
        dmax += far * far;
      }
      minDist[size_t(i)] = dmin;
      maxDist[size_t(i)] = dmax;
      bound = std::min(bound, dmax);
    }
    const uint32_t start = uint32_t(cellEntries_.size());
    // Candidates are appended in palette order, so the search below still keeps the first of
    // equals.
    for (int i = 0; i < Colors; ++i)
      if (minDist[size_t(i)] <= bound) cellEntries_.push_back(uint8_t(i));
    const uint32_t count = uint32_t(cellEntries_.size()) - start;  // 1..256
    // The start goes in the high bits and the count in the low 9 bits, which hold up to 511 and so
    // fit a count of 256.
    info = start << 9 | count;
    cells_[size_t(cell)] = info;
  }
  const uint8_t* candidates = cellEntries_.data() + (info >> 9);
  const int count = int(info & 0x1FF);
  // Strict < keeps the earlier candidate on ties.
  int best = candidates[0];
  int bestDistance = 1 << 30;
  for (int j = 0; j < count; ++j) {
    const TGIFColor& e = palette_[candidates[j]];
    const int dr = e.Red - Red, dg = e.Green - Green, db = e.Blue - Blue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = candidates[j];
    }
  }
  return best;
}

// ---- Dither engines ----

TDitherEngine::TDitherEngine(int Width, TColorLookup& Lookup)
    : lookup_(&Lookup), width_(std::max(Width, 0)) {}

uint8_t TDitherEngine::Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                              uint8_t& B) {
  return DitherWith(*lookup_, Red, Green, Blue, R, G, B);
}

void TDitherEngine::Reverse() {
  // Serpentine order: each row runs opposite to the one before, starting at column 0 going right
  // or at width - 1 going left.
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

void TDitherEngine::NextLine() {
  // The plain engine carries no error, so it only turns.
  Reverse();
}

// Floyd-Steinberg. The accumulator of the pixel at column c is entry c + 1; the shares for the
// row below are written one column behind the pixel, where the row above's error has already
// been used.
TFloydSteinbergDitherer::TFloydSteinbergDitherer(int Width, TColorLookup& Lookup)
    : TDitherEngine(Width, Lookup) {
  // Two extra entries let the index c + 1 - d reach one column beyond either edge without a check.
  for (auto& e : errors_) e.assign(size_t(width_) + 2, 0);
}

template <class TLookup>
uint8_t TFloydSteinbergDitherer::DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green,
                                            uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  const int c = column_;
  const int d = direction_;
  // A column outside the row is mapped without diffusion; DitherRows never passes one.
  if (c < 0 || c >= width_) {
    column_ += d;
    return Lookup.Lookup(Red, Green, Blue, R, G, B);
  }
  const uint8_t src[3] = {Red, Green, Blue};
  int value[3];
  for (int k = 0; k < 3; ++k)
    value[k] = Clamp255(src[k] + (cur_[k] + errors_[k][size_t(c + 1)] + 8) / 16);
  const uint8_t index =
      Lookup.Lookup(uint8_t(value[0]), uint8_t(value[1]), uint8_t(value[2]), R, G, B);
  const int chosen[3] = {R, G, B};
  for (int k = 0; k < 3; ++k) {
    // The shares are built by repeated addition. For e = 16, the column behind gets 48 (3e) plus
    // what was pending there. 80 (5e) waits for this column, 16 (1e) waits to join the column
    // ahead, and 112 (7e) goes to the next pixel in the row.
    const int32_t e = value[k] - chosen[k];
    const int32_t twice = 2 * e;
    int32_t acc = e + twice;  // 3e
    // Written one column behind, where the previous pixel has already read the row above's share;
    // it overwrites that used value.
    errors_[k][size_t(c + 1 - d)] = belowPrev_[k] + acc;
    acc += twice;  // 5e
    belowPrev_[k] = below_[k] + acc;
    below_[k] = e;
    acc += twice;  // 7e
    cur_[k] = acc;
  }
  column_ += d;
  return index;
}

uint8_t TFloydSteinbergDitherer::Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R,
                                        uint8_t& G, uint8_t& B) {
  return DitherWith(*lookup_, Red, Green, Blue, R, G, B);
}

void TFloydSteinbergDitherer::NextLine() {
  // The share pending for the pixel below the last one.
  const int at = column_ + 1 - direction_;
  for (int k = 0; k < 3; ++k) {
    if (at >= 0 && at <= width_ + 1) errors_[k][size_t(at)] = belowPrev_[k];
    // The in-row carries restart at zero; only the accumulators in errors_ pass to the next row.
    cur_[k] = belowPrev_[k] = below_[k] = 0;
  }
  Reverse();
}

TKernelDitherer::TKernelDitherer(int Width, TColorLookup& Lookup, int Rows, int Margin,
                                 std::vector<TWeight> Kernel, int Divisor)
    : TDitherEngine(Width, Lookup),
      rows_(Rows),
      margin_(Margin),
      stride_(width_ + 2 * Margin),
      divisor_(Divisor),
      kernel_(std::move(Kernel)) {
  // rows_ rows of stride_ columns, three channels each. margin_ spare columns on each side absorb
  // taps that fall outside the row, so Propagate needs no bounds checks.
  errors_.assign(size_t(rows_) * size_t(stride_) * 3, 0);
  Refresh();
}

void TKernelDitherer::Refresh() {
  // rowBase_[0] is the current row and rowBase_[k] the row k below it, found by rotating from
  // first_ around the ring. Each pointer is at column 0, past the left margin.
  for (int row = 0; row < rows_; ++row) {
    int r = first_ + row;
    if (r >= rows_) r -= rows_;
    rowBase_[row] = errors_.data() + (ptrdiff_t(r) * stride_ + margin_) * 3;
  }
  taps_.clear();
  for (const TWeight& w : kernel_)
    if (w.Weight != 0) taps_.push_back({w.Row, w.Offset * direction_, w.Weight});
}

void TKernelDitherer::Propagate(int ErrorRed, int ErrorGreen, int ErrorBlue) {
  const int c = column_;
  for (const TTap& t : taps_) {
    // A Delta of at most margin_ either way keeps the pointer inside the row's margins.
    int32_t* p = rowBase_[t.Row] + ptrdiff_t(c + t.Delta) * 3;
    p[0] += t.Weight * ErrorRed;
    p[1] += t.Weight * ErrorGreen;
    p[2] += t.Weight * ErrorBlue;
  }
}

template <class TLookup>
uint8_t TKernelDitherer::DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue,
                                    uint8_t& R, uint8_t& G, uint8_t& B) {
  const int c = column_;
  if (c < 0 || c >= width_) {
    column_ += direction_;
    return Lookup.Lookup(Red, Green, Blue, R, G, B);
  }
  const uint8_t src[3] = {Red, Green, Blue};
  const int half = divisor_ / 2;
  int value[3];
  const int32_t* acc = rowBase_[0] + ptrdiff_t(c) * 3;
  // The accumulator holds weight times error, summed over earlier pixels. Adding half the divisor
  // rounds it: with Burkes, (40 + 16) / 32 gives 1.
  for (int k = 0; k < 3; ++k) value[k] = Clamp255(src[k] + (acc[k] + half) / divisor_);
  const uint8_t index =
      Lookup.Lookup(uint8_t(value[0]), uint8_t(value[1]), uint8_t(value[2]), R, G, B);
  const int er = value[0] - R, eg = value[1] - G, eb = value[2] - B;
  // An exact match has nothing to spread, so every tap is skipped.
  if ((er | eg | eb) != 0) Propagate(er, eg, eb);
  column_ += direction_;
  return index;
}

uint8_t TKernelDitherer::Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                                uint8_t& B) {
  return DitherWith(*lookup_, Red, Green, Blue, R, G, B);
}

void TKernelDitherer::NextLine() {
  // The oldest row (the one just finished) is cleared and becomes the last.
  std::fill_n(errors_.data() + ptrdiff_t(first_) * stride_ * 3, ptrdiff_t(stride_) * 3, 0);
  first_ = first_ + 1 == rows_ ? 0 : first_ + 1;
  Reverse();
  // Refresh must follow Reverse, so the taps take the new direction.
  Refresh();
}

// Three rows with two columns of margin. Two taps lie ahead in the current row, then five (offsets
// -2..2) in each of the two rows below, taking Weights in that order.
T5by3Ditherer::T5by3Ditherer(int Width, TColorLookup& Lookup, const int (&Weights)[12], int Divisor)
    : TKernelDitherer(Width, Lookup, 3, 2,
                      {{0, 1, Weights[0]},
                       {0, 2, Weights[1]},
                       {1, -2, Weights[2]},
                       {1, -1, Weights[3]},
                       {1, 0, Weights[4]},
                       {1, 1, Weights[5]},
                       {1, 2, Weights[6]},
                       {2, -2, Weights[7]},
                       {2, -1, Weights[8]},
                       {2, 0, Weights[9]},
                       {2, 1, Weights[10]},
                       {2, 2, Weights[11]}},
                      Divisor) {}

namespace {
// Each set of weights sums to its divisor (42, 32 and 48), so the whole error is passed on.
constexpr int kStucki[12] = {8, 4, 2, 4, 8, 4, 2, 1, 2, 4, 2, 1};
constexpr int kSierra[12] = {5, 3, 2, 4, 5, 4, 2, 0, 2, 3, 2, 0};
constexpr int kJaJuNi[12] = {7, 5, 3, 5, 7, 5, 3, 1, 3, 5, 3, 1};
}  // namespace

TStuckiDitherer::TStuckiDitherer(int Width, TColorLookup& Lookup)
    : T5by3Ditherer(Width, Lookup, kStucki, 42) {}
TSierraDitherer::TSierraDitherer(int Width, TColorLookup& Lookup)
    : T5by3Ditherer(Width, Lookup, kSierra, 32) {}
TJaJuNiDitherer::TJaJuNiDitherer(int Width, TColorLookup& Lookup)
    : T5by3Ditherer(Width, Lookup, kJaJuNi, 48) {}

// Four rows with taps up to three columns away, hence margin 3. The weights sum to 200, the
// divisor.
TSteveArcheDitherer::TSteveArcheDitherer(int Width, TColorLookup& Lookup)
    : TKernelDitherer(Width, Lookup, 4, 3,
                      {{0, 2, 32},
                       {1, -3, 12},
                       {1, -1, 26},
                       {1, 1, 30},
                       {1, 3, 16},
                       {2, -2, 12},
                       {2, 0, 26},
                       {2, 2, 12},
                       {3, -3, 5},
                       {3, -1, 12},
                       {3, 1, 12},
                       {3, 3, 5}},
                      200) {}

// Two rows with taps up to two columns away; the weights sum to 32, the divisor.
TBurkesDitherer::TBurkesDitherer(int Width, TColorLookup& Lookup)
    : TKernelDitherer(
          Width, Lookup, 2, 2,
          {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}, 32) {}

// ---- Octree quantizer ----

struct TColorQuantizer::TOctreeNode {
  // A node is a leaf when it sits at depth colorBits_ or has been reduced; only leaves collect
  // sums.
  bool Leaf = false;
  uint64_t PixelCount = 0;
  uint64_t RedSum = 0;
  uint64_t GreenSum = 0;
  uint64_t BlueSum = 0;
  // Children are indices into nodes_, -1 when absent, so links stay valid when the vector grows.
  int Child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int Next = -1;  // next reducible node of the same level
};

TColorQuantizer::TColorQuantizer(int MaxColors, int ColorBits)
    : maxColors_(std::max(MaxColors, 1)), colorBits_(std::clamp(ColorBits, 1, 8)) {
  std::fill(std::begin(reducible_), std::end(reducible_), -1);
  nodes_.reserve(1024);
  // The root, at level 0, goes into reducible_[0], but Reduce never takes level 0.
  root_ = NewNode(0);
}

TColorQuantizer::~TColorQuantizer() = default;

int TColorQuantizer::NewNode(int Level) {
  int id;
  // Freed slots are reused and reset before use.
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
    nodes_[size_t(id)] = TOctreeNode();
  } else {
    id = int(nodes_.size());
    nodes_.emplace_back();
  }
  TOctreeNode& n = nodes_[size_t(id)];
  // A node at the leaf depth is a leaf at once. Any shallower node joins its level's reducible
  // list, newest first.
  if (Level == colorBits_) {
    n.Leaf = true;
    ++leafCount_;
  } else {
    n.Next = reducible_[Level];
    reducible_[Level] = id;
  }
  return id;
}

void TColorQuantizer::FreeSubtree(int Node) {
  for (int i = 0; i < 8; ++i) {
    const int c = nodes_[size_t(Node)].Child[i];
    if (c >= 0) FreeSubtree(c);
    nodes_[size_t(Node)].Child[i] = -1;
  }
  free_.push_back(Node);
}

void TColorQuantizer::AddColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
  int node = root_;
  for (int level = 0;; ++level) {
    TOctreeNode* n = &nodes_[size_t(node)];
    if (n->Leaf) {
      ++n->PixelCount;
      n->RedSum += Red;
      n->GreenSum += Green;
      n->BlueSum += Blue;
      return;
    }
    const int shift = 7 - level;
    // Level 0 uses each channel's top bit: red 200, green 100 and blue 50 give (1 << 2) | (0 << 1)
    // | 0 = 4.
    const int index =
        ((Red >> shift) & 1) << 2 | ((Green >> shift) & 1) << 1 | ((Blue >> shift) & 1);
    int child = n->Child[index];
    if (child < 0) {
      child = NewNode(level + 1);  // may move nodes_
      // The node is indexed again here rather than through n, which may point into the old
      // storage.
      nodes_[size_t(node)].Child[index] = child;
    }
    node = child;
  }
}

// Merges the children of the most recently added node of the deepest reducible level. False
// when no level holds a reducible node (the tree then has at most 8 leaves under the root).
bool TColorQuantizer::Reduce() {
  // The deepest level with a reducible node is merged first. Its children are then all leaves,
  // because every deeper list is empty.
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[level] < 0) --level;
  if (level <= 0) return false;
  const int id = reducible_[level];
  TOctreeNode& n = nodes_[size_t(id)];
  // Once off its list, a node cannot be reduced twice.
  reducible_[level] = n.Next;
  n.Next = -1;
  int children = 0;
  for (int i = 0; i < 8; ++i) {
    const int c = n.Child[i];
    if (c < 0) continue;
    const TOctreeNode& ch = nodes_[size_t(c)];
    n.PixelCount += ch.PixelCount;
    n.RedSum += ch.RedSum;
    n.GreenSum += ch.GreenSum;
    n.BlueSum += ch.BlueSum;
    FreeSubtree(c);
    n.Child[i] = -1;
    ++children;
  }
  n.Leaf = true;
  // The children leaves are replaced by one: merging 5 leaves lowers the count by 4.
  leafCount_ -= children - 1;
  return true;
}

void TColorQuantizer::ProcessImage(const TDIBReader& Image) {
  const int w = Image.Width(), h = Image.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = Image.GetScanline(y);
    for (int x = 0; x < w; ++x, p += 3) {
      // Scan lines hold blue, green and red bytes, in that order.
      AddColor(p[2], p[1], p[0]);
      // Reduced after every pixel until the leaves fit maxColors_ or nothing is left to merge.
      while (leafCount_ > maxColors_ && Reduce()) {
      }
    }
  }
}

int TColorQuantizer::GetColorTable(TGIFColor* Table, int Count) const {
  int written = 0;
  // Depth first, child 0 first, without recursion.
  std::vector<int> stack{root_};
  // Stops after Count entries. Slots beyond the number returned keep what the caller put there.
  while (!stack.empty() && written < Count) {
    const int id = stack.back();
    stack.pop_back();
    const TOctreeNode& n = nodes_[size_t(id)];
    if (n.Leaf) {
      TGIFColor c;
      if (n.PixelCount > 0) {
        // Each entry is the leaf's mean colour, truncated: a red sum of 301 over 2 pixels gives
        // 150.
        c.Red = uint8_t(n.RedSum / n.PixelCount);
        c.Green = uint8_t(n.GreenSum / n.PixelCount);
        c.Blue = uint8_t(n.BlueSum / n.PixelCount);
      }
      Table[written++] = c;
      continue;
    }
    // Pushed from 7 down, so child 0 pops first.
    for (int i = 7; i >= 0; --i)
      if (n.Child[i] >= 0) stack.push_back(n.Child[i]);
  }
  return written;
}

TGIFPalette CreateOptimizedPalette(const TDIBReader& Reader, int Colors, int ColorBits,
                                   bool Windows) {
  // Colors is ignored here. 236 quantized colours go between the ten static colours at the start
  // (0..9) and the ten at the end (246..255).
  if (Windows) {
    TGIFPalette p(256);
    std::copy(kStaticColors, kStaticColors + 10, p.begin());
    std::copy(kStaticColors + 10, kStaticColors + 20, p.begin() + 246);
    TColorQuantizer q(236, ColorBits);
    q.ProcessImage(Reader);
    q.GetColorTable(p.data() + 10, 236);
    return p;
  }
  // Entries beyond the number of leaves stay as constructed.
  const int n = std::clamp(Colors, 1, 256);
  TGIFPalette p(static_cast<size_t>(n));
  TColorQuantizer q(n, ColorBits);
  q.ProcessImage(Reader);
  q.GetColorTable(p.data(), n);
  return p;
}

TGIFPalette CreateOptimizedPaletteFromBitmap(const TBitmap& Bitmap, int Colors, int ColorBits,
                                             bool Windows) {
  TDIBReader reader(Bitmap, pf24bit);
  return CreateOptimizedPalette(reader, Colors, ColorBits, Windows);
}

// ---- Reduction ----

namespace {

// The web lookup with its per-channel levels in tables.
struct TWebTables {
  uint8_t Index[3][256];  // level x 36, level x 6, level
  uint8_t Value[256];     // level x 51
  TWebTables() {
    for (int v = 0; v < 256; ++v) {
      // A channel value's level: 47 gives 50 / 51 = 0, 48 gives 1 and 255 gives 5.
      const int level = (v + 3) / 51;
      Index[0][v] = uint8_t(level * 36);
      Index[1][v] = uint8_t(level * 6);
      Index[2][v] = uint8_t(level);
      Value[v] = uint8_t(level * 51);
    }
  }
};
const TWebTables& WebTables() {
  // Built once, on first use.
  static const TWebTables tables;
  return tables;
}

template <class TEngine, class TLookup>
void DitherRows(const TDIBReader& reader, TDIBWriter& writer, TEngine& engine, TLookup& lookup) {
  const int w = reader.Width(), h = reader.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = reader.GetScanline(y);
    uint8_t* dst = writer.GetScanline(y);
    // Columns come from the engine, so each row runs in its direction. A row ends when the column
    // leaves 0..w - 1 on either side, and NextLine then turns the engine.
    for (int x = engine.Column(); x >= 0 && x < w; x = engine.Column()) {
      const uint8_t* p = src + ptrdiff_t(x) * 3;
      uint8_t r, g, b;
      // Source pixels are blue, green, red; the matched colour returned in r, g and b is not used
      // here.
      dst[x] = engine.DitherWith(lookup, p[2], p[1], p[0], r, g, b);
    }
    engine.NextLine();
  }
}

// Maps every row with a new engine of the given kind.
template <class TEngine, class TLookup>
void DitherWithEngine(const TDIBReader& reader, TDIBWriter& writer, TLookup& lookup) {
  TEngine engine(reader.Width(), lookup);
  DitherRows(reader, writer, engine, lookup);
}

template <class TLookup>
void DitherWithMode(const TDIBReader& reader, TDIBWriter& writer, int mode, TLookup& lookup) {
  // Modes outside 0..6 write nothing; ReduceBitmapColors refuses them before this point.
  switch (mode) {
    case 0:
      return DitherWithEngine<TDitherEngine>(reader, writer, lookup);
    case 1:
      return DitherWithEngine<TFloydSteinbergDitherer>(reader, writer, lookup);
    case 2:
      return DitherWithEngine<TStuckiDitherer>(reader, writer, lookup);
    case 3:
      return DitherWithEngine<TSierraDitherer>(reader, writer, lookup);
    case 4:
      return DitherWithEngine<TJaJuNiDitherer>(reader, writer, lookup);
    case 5:
      return DitherWithEngine<TSteveArcheDitherer>(reader, writer, lookup);
    case 6:
      return DitherWithEngine<TBurkesDitherer>(reader, writer, lookup);
  }
}

// Nearest web colours: the same result as the plain engine with the web lookup. Green and red
// sit side by side in a pixel, so one table over both bytes gives their part of the index.
void WebNearest(const TDIBReader& reader, TDIBWriter& writer) {
  // Built once: 65536 entries indexed by red << 8 | green. For example, red 255 and green 128 give
  // 5 * 36 + 2 * 6 = 192, and blue 0 adds level 0.
  static const std::unique_ptr<uint8_t[]> greenRed = [] {
    std::unique_ptr<uint8_t[]> t(new uint8_t[65536]);
    for (int r = 0; r < 256; ++r)
      for (int g = 0; g < 256; ++g)
        t[size_t(r) << 8 | size_t(g)] = uint8_t((r + 3) / 51 * 36 + (g + 3) / 51 * 6);
    return t;
  }();
  const uint8_t* gr = greenRed.get();
  const TWebTables& t = WebTables();
  const int w = reader.Width(), h = reader.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = reader.GetScanline(y);
    uint8_t* dst = writer.GetScanline(y);
    for (int x = 0; x < w; ++x, src += 3)
      dst[x] = uint8_t(gr[size_t(src[2]) << 8 | src[1]] + t.Index[2][src[0]]);
  }
}

}  // namespace

TIndexedBitmap ReduceBitmapColors(const TBitmap& Bitmap, int ColorReduction, int DitherMode,
                                  const TGIFPalette* Palette, int ReductionBits) {
  TIndexedBitmap result;
  // No reduction: the result is a 24-bit copy of the bitmap.
  if (ColorReduction == 0) {
    result.PixelFormat = pf24bit;
    result.Width = Bitmap.Width();
    result.Height = Bitmap.Height();
    result.Bitmap.Assign(Bitmap);
    return result;
  }
  // Invalid choices return an empty result rather than throwing.
  if (ColorReduction < 1 || ColorReduction > 9) return result;
  if (DitherMode < 0 || DitherMode > 6) return result;
  if (ColorReduction == 9 && (Palette == nullptr || Palette->empty())) return result;

  TDIBReader reader(Bitmap, pf24bit);
  TGIFPalette palette;
  switch (ColorReduction) {
    case 1:
      palette = CreateSystemPalette();
      break;
    case 2:
      palette = CreateScreenHalftonePalette();
      break;
    case 3:
      palette = CreateFourGrayPalette();
      break;
    case 4:
      palette = CreateMonochromePalette();
      break;
    case 5:
      palette = CreateGrayScalePalette();
      break;
    case 6:
      palette = CreateWebPalette();
      break;
    case 7:
      // ReductionBits sets the colour count: 4 bits ask for 16 colours.
      palette = CreateOptimizedPalette(reader, 1 << std::clamp(ReductionBits, 1, 8), 8, false);
      break;
    case 8:
      // The screen-palette variant, which keeps ten static colours at each end.
      palette = CreateOptimizedPalette(reader, 256, 8, true);
      break;
    case 9:
      // At most the first 256 of the caller's colours are used.
      palette.assign(Palette->begin(),
                     Palette->begin() + ptrdiff_t(std::min<size_t>(Palette->size(), 256)));
      break;
  }

  {
    // The writer lives in its own block because its destructor moves the finished image into
    // result, and that must happen before result is returned.
    TDIBWriter writer(result, pf8bit, Bitmap.Width(), Bitmap.Height(), palette);
    // Monochrome and greyscale have their own lookups, as does the web cube when dithering. Every
    // other palette uses the cached nearest search.
    switch (ColorReduction) {
      case 4: {
        TMonochromeLookup lookup;
        DitherWithMode(reader, writer, DitherMode, lookup);
        break;
      }
      case 5: {
        TGrayScaleLookup lookup;
        DitherWithMode(reader, writer, DitherMode, lookup);
        break;
      }
      case 6: {
        if (DitherMode == 0) {
          WebNearest(reader, writer);
        } else {
          TNetscapeColorLookup lookup;
          DitherWithMode(reader, writer, DitherMode, lookup);
        }
        break;
      }
      default: {
        TSlowColorLookup lookup(palette);
        DitherWithMode(reader, writer, DitherMode, lookup);
        break;
      }
    }
  }
  return result;
}
