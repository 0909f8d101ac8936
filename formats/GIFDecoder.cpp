// The GIF object model read from and written to streams: items, colour tables, the header, the
// block loop, extensions and frames (their LZW codes, rendering and import from bitmaps).
#include <algorithm>
#include <cstring>

#include "formats/GIFImage.h"
#include "formats/GIFImagePrivate.h"

using namespace GIFImagePrivate;

namespace {

// Reads exactly Count bytes or reports sPrematureEnd through Error. It is used where a short read
// means the file is cut off, so no partial field is ever used.
void ReadCheck(TStream& Stream, void* Buffer, int64_t Count) {
  if (Stream.Read(Buffer, Count) != Count) Error(sPrematureEnd);
}
// Reads a little-endian 16-bit field. For example, the bytes 0x34, 0x12 give 0x1234 (4660).
int Word(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}
// Clamped at zero, so a position past the end of the stream counts as nothing left instead of a
// negative amount.
int64_t Remaining(TStream& Stream) {
  return std::max<int64_t>(0, Stream.Size() - Stream.Position());
}

// GIF keeps positions and sizes in unsigned 16-bit fields. The frame writer calls this for both
// its offset and its size.
void CheckSavable(int64_t Width, int64_t Height) {
  if (Width > 65535 || Height > 65535 || Width < 0 || Height < 0)
    throw GIFException("The picture is too large to save as GIF (" + std::to_string(Width) +
                       "\xC3\x97" + std::to_string(Height) + " pixels).");
}

// The data sub-blocks behind the stream position as lines, until a zero length or the end.
std::vector<std::string> ReadStrings(TStream& Stream) {
  // Each sub-block becomes one string of up to 255 bytes.
  std::vector<std::string> lines;
  uint8_t length;
  while (ReadByte(Stream, length) && length != 0) {
    std::string line(length, '\0');
    const int64_t got = Stream.Read(line.data(), length);
    // A short read keeps only the bytes that arrived. The loop then stops, because any length byte
    // after that point would be read out of the wrong place.
    line.resize(static_cast<size_t>(got));
    lines.push_back(std::move(line));
    if (got < length) break;
  }
  return lines;
}

// Each line is cut into chunks of at most 255 bytes, because the length prefix is one byte. For
// example, a 600-byte line is written as 255, 255 and 90. An empty line writes no sub-block, and
// the zero terminator is written even when Lines is empty.
void WriteStrings(TStream& Stream, const std::vector<std::string>& Lines) {
  for (const std::string& line : Lines)
    for (size_t at = 0; at < line.size(); at += 255) {
      const size_t n = std::min<size_t>(255, line.size() - at);
      WriteByte(Stream, static_cast<uint8_t>(n));
      Stream.WriteBuffer(line.data() + at, static_cast<int64_t>(n));
    }
  WriteByte(Stream, 0);
}

// Skips data sub-blocks up to and including the zero-length one (or the end of the stream).
void SkipBlocks(TStream& Stream) {
  // Seeks over at most what is left. A length larger than the rest of the stream means the data
  // ends inside this block, so skipping stops there.
  uint8_t length;
  while (ReadByte(Stream, length) && length != 0) {
    const int64_t left = Remaining(Stream);
    Stream.Seek(std::min<int64_t>(length, left), soCurrent);
    if (length > left) break;
  }
}

}  // namespace

// ---- items ----

void TGIFItem::Warning(int Severity, const std::string& Message) {
  // Forwards the warning to the owning image with this item as its source. An item without an
  // image drops it.
  if (FImage) FImage->Warning(this, Severity, Message);
}

// The whole output is built in memory first and only then written to the file.
void TGIFItem::SaveToFile(const std::string& FileName) {
  TMemoryStream stream;
  SaveToStream(stream);
  stream.SaveToFile(FileName);
}

// The whole file is loaded into memory before parsing, so the stream's seeks and Size calls work
// on it.
void TGIFItem::LoadFromFile(const std::string& FileName) {
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  LoadFromStream(stream);
}

// ---- colour tables ----

void TGIFColorMap::SetCapacity(int Size) {
  // Sizes up to 16 give 16. Larger sizes round up to a multiple of 32, capped at 256: 17 gives 32,
  // 33 gives 64, and 250 gives 256.
  int capacity = Size <= 16 ? 16 : (Size + 31) / 32 * 32;
  FCapacity = std::min(capacity, 256);
}

// An index out of range only warns and falls back to entry 0; an empty map is an error. The result
// packs red in the low byte: R | G<<8 | B<<16.
TColor TGIFColorMap::Colors(int Index) {
  if (Index < 0 || Index >= FCount) {
    Warning(GifSeverity, sBadColorIndex);
    if (FCount == 0) Error(sEmptyColorMap);
    Index = 0;
  }
  const uint8_t* p = &FColors[3 * size_t(Index)];
  return TColor(p[0]) | (TColor(p[1]) << 8) | (TColor(p[2]) << 16);
}

// Unlike Colors, a bad index here is always an error, because there is no sensible entry to write
// to instead.
void TGIFColorMap::SetColors(int Index, TColor Color) {
  if (Index < 0 || Index >= FCount) Error(sBadColorIndex);
  uint8_t* p = &FColors[3 * size_t(Index)];
  p[0] = GetRValue(Color);
  p[1] = GetGValue(Color);
  p[2] = GetBValue(Color);
  Changed();
}

// The new entry goes into the slot at Count, and its index is returned. A new colour breaks any
// frequency ordering, so the optimized flag is cleared. More than 256 entries is an error.
int TGIFColorMap::Add(TColor Color) {
  if (FCount >= 256) Error(sTableOverflow);
  if (FCount >= FCapacity) SetCapacity(FCount + 1);
  uint8_t* p = &FColors[3 * size_t(FCount)];
  p[0] = GetRValue(Color);
  p[1] = GetGValue(Color);
  p[2] = GetBValue(Color);
  FOptimized = false;
  Changed();
  return FCount++;
}

// Reuses an existing entry with the same RGB, so repeated colours do not fill the 256 slots.
int TGIFColorMap::AddUnique(TColor Color) {
  const int i = IndexOf(Color);
  return i >= 0 ? i : Add(Color);
}

// With duplicate entries, the direction of the search decides which one answers. In an optimized
// (frequency-sorted) table the lowest index wins; otherwise the most recently added wins. With
// duplicates at 3 and 7, for example, the result is 3 or 7 respectively.
int TGIFColorMap::IndexOf(TColor Color) const {
  const uint8_t r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
  auto match = [&](int i) {
    const uint8_t* p = &FColors[3 * size_t(i)];
    return p[0] == r && p[1] == g && p[2] == b;
  };
  if (FOptimized) {
    for (int i = 0; i < FCount; ++i)
      if (match(i)) return i;
  } else {
    for (int i = FCount - 1; i >= 0; --i)
      if (match(i)) return i;
  }
  return -1;
}

// Shifts the later entries down by one and zeroes the freed last slot. This keeps every entry past
// Count zero, which SaveToStream relies on when it pads the table.
void TGIFColorMap::Delete(int Index) {
  if (Index < 0 || Index >= FCount) Error(sBadColorIndex);
  std::memmove(&FColors[3 * size_t(Index)], &FColors[3 * size_t(Index + 1)],
               3 * size_t(FCount - Index - 1));
  --FCount;
  std::memset(&FColors[3 * size_t(FCount)], 0, 3);
  FOptimized = false;
  Changed();
}

// Capacity drops to 0 along with Count; Add raises it again as needed.
void TGIFColorMap::Clear() {
  FColors.fill(0);
  FCount = 0;
  FCapacity = 0;
  FOptimized = false;
  Changed();
}

// Returns the smallest bit count of at least 1 whose power of two covers Count. Counts 1 and 2
// give 1, 3 gives 2, 5 gives 3 and 256 gives 8; an empty map gives 0.
int TGIFColorMap::BitsPerPixel() const {
  if (FCount == 0) return 0;
  int bits = 1;
  while ((1 << bits) < FCount) ++bits;
  return bits;
}

// The self-assignment check avoids a needless Changed call, which would drop a frame's rendered
// bitmap.
void TGIFColorMap::Assign(const TGIFColorMap& Source) {
  if (&Source == this) return;
  FColors = Source.FColors;
  FCount = Source.FCount;
  FCapacity = Source.FCapacity;
  FOptimized = Source.FOptimized;
  Changed();
}

// Zeroing first keeps the slots past the imported count zero. Palettes longer than 256 are cut off
// at 256.
void TGIFColorMap::ImportPalette(const TGIFPalette& Palette) {
  FColors.fill(0);
  FCount = std::min<int>(256, static_cast<int>(Palette.size()));
  for (int i = 0; i < FCount; ++i) {
    FColors[3 * size_t(i)] = Palette[size_t(i)].Red;
    FColors[3 * size_t(i) + 1] = Palette[size_t(i)].Green;
    FColors[3 * size_t(i) + 2] = Palette[size_t(i)].Blue;
  }
  SetCapacity(FCount);
  FOptimized = false;
  Changed();
}

// Each source entry takes 4 bytes, in the order blue, green, red, spare; red is therefore taken
// from offset 2. Count is clamped to 0..256, and Quads must hold 4 bytes for each entry kept.
void TGIFColorMap::ImportRGB(const uint8_t* Quads, int Count) {
  TGIFPalette palette(static_cast<size_t>(std::clamp(Count, 0, 256)));
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = TGIFColor{Quads[4 * i + 2], Quads[4 * i + 1], Quads[4 * i]};
  ImportPalette(palette);
}

TGIFPalette TGIFColorMap::ExportPalette() const {
  TGIFPalette palette(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i)
    palette[size_t(i)] =
        TGIFColor{FColors[3 * size_t(i)], FColors[3 * size_t(i) + 1], FColors[3 * size_t(i) + 2]};
  return palette;
}

// Count is zeroed before the read, so a failed ReadCheck leaves an empty map rather than stale
// colours. The largest count, 256, fills the 768-byte store exactly.
void TGIFColorMap::LoadFromStream(TStream& Stream, int Count) {
  FColors.fill(0);
  FCount = 0;
  ReadCheck(Stream, FColors.data(), 3 * int64_t(Count));
  FCount = Count;
  SetCapacity(Count);
  FOptimized = false;
  Changed();
}

// The written table is padded to a power of two with the zero entries past Count. For example, 5
// colours give 3 bits, so 8 entries (24 bytes) are written, and the last 3 are black.
void TGIFColorMap::SaveToStream(TStream& Stream) const {
  const int bits = BitsPerPixel();
  if (bits == 0) return;
  // Entries past Count are zero already; the table is written at its full power of two.
  Stream.WriteBuffer(FColors.data(), 3 * int64_t(1 << bits));
}

// Reorders the colours by descending pixel count. Remap then rewrites the pixels, and colours no
// pixel uses are dropped. For example, counts [5, 0, 9] give the order [2, 0, 1] and the map 2→0,
// 0→1, 1→2, leaving the table [c2, c0] with Count 2. The flag is set even when the order is
// already right, in which case the function returns false and nothing moves.
bool TGIFColorMap::OptimizeBy(std::vector<int64_t>& Histogram,
                              const std::function<void(const uint8_t* Map)>& Remap) {
  if (FCount <= 1) {
    FOptimized = false;
    return false;
  }
  FOptimized = true;
  std::vector<int> order(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i) order[size_t(i)] = i;
  // A stable sort keeps equal counts in their old order, so ties do not move colours needlessly.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return Histogram[size_t(a)] > Histogram[size_t(b)]; });
  bool same = true;
  for (int i = 0; i < FCount; ++i) same = same && order[size_t(i)] == i;
  if (same) return false;
  uint8_t map[256];
  // Values at or above Count map to themselves, so out-of-table pixel values pass through
  // unchanged.
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < FCount; ++i) map[order[size_t(i)]] = static_cast<uint8_t>(i);
  // Pixels are remapped before the colours move, while the map still matches the old layout.
  Remap(map);
  std::array<uint8_t, 256 * 3> colors{};
  int used = 0;
  for (int i = 0; i < FCount; ++i) {
    // The order is sorted by descending count, so the first zero count means every later colour is
    // unused too.
    if (Histogram[size_t(order[size_t(i)])] == 0) break;
    std::memcpy(&colors[3 * size_t(i)], &FColors[3 * size_t(order[size_t(i)])], 3);
    used = i + 1;
  }
  FColors = colors;
  FCount = used;
  Changed();
  return true;
}

namespace {

// Histogram must have 256 slots, because every pixel value is a byte.
void CountPixels(const TGIFSubImage& Frame, std::vector<int64_t>& Histogram) {
  const uint8_t* p = Frame.Data();
  for (int64_t i = 0; i < Frame.DataSize(); ++i) ++Histogram[p[i]];
}

// Besides the pixels, this rewrites the transparent index of each transparent graphic control
// extension. It also drops the rendered bitmap, since its colours no longer match.
void RemapFrame(TGIFSubImage& Frame, const uint8_t* Map) {
  uint8_t* p = Frame.Data();
  for (int64_t i = 0; i < Frame.DataSize(); ++i) p[i] = Map[p[i]];
  for (int i = 0; i < Frame.Extensions().Count(); ++i)
    if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(Frame.Extensions()[i]))
      if (gce->Transparent()) gce->SetTransparentColorIndex(Map[gce->TransparentColorIndex()]);
  Frame.FreeBitmap();
}

}  // namespace

// Only frames without a local table draw from the global colours, so only they are counted and
// remapped.
bool TGIFGlobalColorMap::Optimize() {
  TGIFImage* image = FHeader->Image();
  if (!image || image->Count() == 0) return false;
  std::vector<int64_t> histogram(256, 0);
  std::vector<TGIFSubImage*> frames;
  for (int i = 0; i < image->Count(); ++i) {
    TGIFSubImage* f = image->Images()[i];
    if (f->ColorMap().Count() > 0) continue;
    frames.push_back(f);
    CountPixels(*f, histogram);
  }
  return OptimizeBy(histogram, [&](const uint8_t* map) {
    for (TGIFSubImage* f : frames) RemapFrame(*f, map);
  });
}

// Intentionally does nothing: a change to the global map frees no frame bitmaps here.
void TGIFGlobalColorMap::Changed() {}

void TGIFGlobalColorMap::Warning(int Severity, const std::string& Message) {
  FHeader->Warning(Severity, Message);
}

// A local table serves one frame only, so that frame's pixels alone decide the order.
bool TGIFLocalColorMap::Optimize() {
  std::vector<int64_t> histogram(256, 0);
  CountPixels(*FFrame, histogram);
  return OptimizeBy(histogram, [&](const uint8_t* map) { RemapFrame(*FFrame, map); });
}

// Dropping the bitmap makes the next GetBitmap render again with the new colours.
void TGIFLocalColorMap::Changed() {
  if (FFrame) FFrame->FreeBitmap();
}

void TGIFLocalColorMap::Warning(int Severity, const std::string& Message) {
  FFrame->Warning(Severity, Message);
}

// ---- header ----

TGIFHeader::TGIFHeader(TGIFImage* Image) : TGIFItem(Image), FColorMap(this) {}

void TGIFHeader::Clear() {
  FColorMap.Clear();
  Width = Height = 0;
  Packed = BackgroundIndex = AspectRatio = 0;
}

void TGIFHeader::Assign(const TGIFHeader& Source) {
  FColorMap.Assign(Source.FColorMap);
  Width = Source.Width;
  Height = Source.Height;
  Packed = Source.Packed;
  BackgroundIndex = Source.BackgroundIndex;
  AspectRatio = Source.AspectRatio;
}

// Resets the screen fields as well, so the header keeps only the given colours.
void TGIFHeader::Assign(const TGIFColorMap& Source) {
  Clear();
  FColorMap.Assign(Source);
}

// Reads the 6-byte signature and version, then the 7-byte screen descriptor: width, height, packed
// flags, background index and aspect ratio.
void TGIFHeader::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  uint8_t sig[6];
  ReadCheck(Stream, sig, 6);
  if (std::memcmp(sig, "GIF", 3) != 0) {
    // Some files carry four bytes in front of the signature.
    Stream.SetPosition(start + 4);
    if (Stream.Read(sig, 6) != 6 || std::memcmp(sig, "GIF", 3) != 0) Error(sBadSignature);
  }
  Version.assign(reinterpret_cast<const char*>(sig + 3), 3);
  uint8_t d[7];
  ReadCheck(Stream, d, 7);
  Width = Word(d);
  Height = Word(d + 2);
  Packed = d[4];
  BackgroundIndex = d[5];
  AspectRatio = d[6];
  CheckPixels(Width, Height);
  // The size field n means 2 << n entries: 0 gives 2 and 7 gives 256.
  if (Packed & 0x80)
    FColorMap.LoadFromStream(Stream, 2 << (Packed & 7));
  else
    FColorMap.Clear();
}

// Builds the packed byte. Bit 7 marks a global table, bit 3 the sort flag, bits 4 to 6 the colour
// resolution (bits minus 1 of the deepest table, global or local) and bits 0 to 2 the table size.
// For example, 16 global colours and one 256-colour local table give 0x80 | 0x03 | 0x70 = 0xF3.
void TGIFHeader::Prepare() {
  int bpp = FColorMap.BitsPerPixel();
  int resolution = FColorMap.BitsPerPixel() - 1;
  if (FImage)
    for (int i = 0; i < FImage->Count(); ++i) {
      const int local = FImage->Images()[i]->ColorMap().BitsPerPixel();
      bpp = std::max(bpp, local);
      resolution = std::max(resolution, local - 1);
    }
  resolution = std::max(resolution, 0);
  Packed = 0;
  if (FColorMap.Count() > 0) {
    Packed = 0x80;
    if (FColorMap.Optimized()) Packed |= 0x08;
    // The size field describes the global table as it is written, whatever the local tables
    // hold; a larger value would make readers take frame data for colours.
    Packed |= (FColorMap.BitsPerPixel() - 1) & 7;
  } else {
    // Without a global table, the size bits carry the deepest local depth instead.
    Packed |= std::max(bpp - 1, 0) & 7;
  }
  Packed |= (resolution << 4) & 0x70;
}

// The version comes from the image and chooses between the 89a and 87a signatures; an unknown
// version is refused. Prepare must run before the fields are copied out.
void TGIFHeader::SaveToStream(TStream& Stream) {
  const int version = FImage ? FImage->GetVersion() : gvUnknown;
  if (version == gvUnknown) Error(sBadVersion);
  CheckSavable(Width, Height);
  Prepare();
  uint8_t d[13] = {'G', 'I', 'F', '8', uint8_t(version == gv89a ? '9' : '7'), 'a'};
  d[6] = uint8_t(Width);
  d[7] = uint8_t(Width >> 8);
  d[8] = uint8_t(Height);
  d[9] = uint8_t(Height >> 8);
  d[10] = Packed;
  d[11] = BackgroundIndex;
  d[12] = AspectRatio;
  Stream.WriteBuffer(d, 13);
  if (Packed & 0x80) FColorMap.SaveToStream(Stream);
}

// ---- block loop ----

void TGIFImageList::LoadFromStream(TStream& Stream, TGIFImage* Parent) {
  // Keeps every frame, with pixels decoded, because the callback always answers true.
  ReadFrames(Stream, Parent, true, [this](std::unique_ptr<TGIFSubImage> Frame) {
    Add(Frame.release());
    return true;
  });
}

// Take receives each frame as it is read. Its answer decides whether the next frame decodes pixels
// or only skips over them.
void TGIFImageList::ReadFrames(TStream& Stream, TGIFImage* Parent, bool Pixels,
                               const std::function<bool(std::unique_ptr<TGIFSubImage>)>& Take) {
  for (;;) {
    uint8_t b;
    // Zero bytes between blocks are skipped as padding.
    do {
      if (!ReadByte(Stream, b)) return;
    } while (b == 0);
    // The introducer is only peeked at, then stepped back over, so the frame loader reads it again
    // itself.
    Stream.Seek(-1, soCurrent);
    if (b == ';') return;
    // A byte that begins neither an extension nor an image ends the loop with a warning, rather
    // than guessing where the next block starts.
    if (b != '!' && b != ',') {
      Parent->Warning(this, GifSeverity, sUnknownBlock);
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(Parent);
    frame->LoadFromStream(Stream, Pixels);
    Pixels = Take(std::move(frame));
    const int64_t size = Stream.Size();
    // Progress is the share of the stream consumed: 300 of 1200 bytes reports 25.
    Parent->Progress(Parent, TProgressStage::psRunning,
                     size > 0 ? static_cast<int>(Stream.Position() * 100 / size) : 0, RenderOnLoad,
                     TRect{}, sLoading);
  }
}

// ---- extensions ----

namespace {

// Gives each extension class a plain factory function of one common signature for the label switch
// below.
template <class T>
TGIFExtension* Make(TGIFSubImage* Frame) {
  return new T(Frame);
}

}  // namespace

// Picks the factory from the label and, for application extensions, from the block size and
// identifier. It always returns the stream to where it started, just after the '!'. It yields
// nullptr for an unknown label, a missing label, or a 10-byte block whose identifier cannot be
// read whole.
TGIFExtensionFactory FindExtensionClass(TStream& Stream) {
  const int64_t start = Stream.Position();
  TGIFExtensionFactory result = nullptr;
  uint8_t label;
  if (ReadByte(Stream, label)) {
    switch (label) {
      case TGIFTextExtension::Label:
        result = Make<TGIFTextExtension>;
        break;
      case TGIFGraphicControlExtension::Label:
        result = Make<TGIFGraphicControlExtension>;
        break;
      case TGIFCommentExtension::Label:
        result = Make<TGIFCommentExtension>;
        break;
      case TGIFApplicationExtension::Label: {
        // Unknown identifiers and odd block sizes are kept raw; only a registered identifier
        // gets its own class.
        result = Make<TGIFUnknownAppExtension>;
        uint8_t size = 0;
        if (ReadByte(Stream, size) && size == 11) {
          uint8_t id[11];
          if (Stream.Read(id, 11) == 11 &&
              (std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0))
            result = Make<TGIFAppExtNSLoop>;
        } else if (size == 10) {
          uint8_t id[10];
          if (Stream.Read(id, 10) != 10) result = nullptr;
        }
        break;
      }
      default:
        break;
    }
  }
  Stream.SetPosition(start);
  return result;
}

namespace {

// Steps over data sub-blocks up to and including the zero length that ends them, or to the end
// of the stream.
void SkipSubBlocks(TStream& Stream) {
  uint8_t length;
  while (ReadByte(Stream, length) && length != 0) {
    const int64_t step = std::min<int64_t>(length, Remaining(Stream));
    Stream.Seek(step, soCurrent);
  }
}

}  // namespace

// Reads extensions until an image separator or trailer. That byte is then stepped back over, so
// the frame loader sees it.
void TGIFExtensionList::LoadFromStream(TStream& Stream, TGIFSubImage* Parent) {
  uint8_t b;
  if (!ReadByte(Stream, b)) return;
  while (b != ',' && b != ';') {
    // Any byte other than '!' ends the list with a warning. The step back below leaves that byte
    // for the caller.
    if (b != '!') {
      Parent->Warning(GifSeverity, sBadExtension);
      break;
    }
    if (Remaining(Stream) == 0) Error(sPrematureEnd);  // cut right after the introducer
    TGIFExtensionFactory factory = FindExtensionClass(Stream);
    if (!factory) {
      uint8_t label = 0;
      ReadByte(Stream, label);
      // An application extension too short for its identifier is a file cut short.
      if (label == TGIFApplicationExtension::Label) Error(sPrematureEnd);
      // A label this reader doesn't know: decoders skip its data sub-blocks, as the format
      // asks, and read on.
      Parent->Warning(GifSeverity, sUnknownExtension);
      SkipSubBlocks(Stream);
      if (!ReadByte(Stream, b)) return;
      continue;
    }
    // The lookup left the stream on the label; stepping back to the '!' lets the extension's own
    // loader check its introducer and label.
    Stream.Seek(-1, soCurrent);
    // Held in a unique_ptr, so an extension whose load fails is freed instead of leaked.
    std::unique_ptr<TGIFExtension> ext(factory(Parent));
    ext->LoadFromStream(Stream);
    Add(ext.release());
    if (!ReadByte(Stream, b)) return;
  }
  Stream.Seek(-1, soCurrent);
}

TGIFExtension::TGIFExtension(TGIFSubImage* Frame)
    : TGIFItem(Frame ? Frame->Image() : nullptr), FSubImage(Frame) {}

TGIFExtension::~TGIFExtension() = default;

// Writes the introducer and label only; each subclass appends its own body after calling this.
void TGIFExtension::SaveToStream(TStream& Stream) {
  WriteByte(Stream, '!');
  WriteByte(Stream, ExtensionType());
}

void TGIFExtension::LoadFromStream(TStream& Stream) {
  uint8_t b[2];
  ReadCheck(Stream, b, 2);
  if (b[0] != '!') Error(sBadExtension);
  if (b[1] != ExtensionType()) Error(sExtensionLabel);
}

// The first graphic control extension made for a frame becomes that frame's active one; later ones
// do not replace it.
TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* Frame)
    : TGIFExtension(Frame) {
  if (Frame && !Frame->GraphicControlExtension()) Frame->SetGraphicControlExtension(this);
}

// Clears the frame's transparency flag when this extension was transparent. It unlinks itself only
// if it is the frame's registered extension.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (!FSubImage) return;
  if (Transparent()) FSubImage->SetTransparent(false);
  if (FSubImage->GraphicControlExtension() == this) FSubImage->SetGraphicControlExtension(nullptr);
}

// Bit 0 of the packed byte is the transparency flag. Turning it off leaves the frame's own flag as
// it is.
void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  FPacked = Value ? (FPacked | 0x01) : (FPacked & ~0x01);
  if (Value && FSubImage) FSubImage->SetTransparent(true);
}

// The index is checked against the active map when that map has entries: out of range warns and
// becomes 0. With no frame or an empty map, the value is kept as given, reduced to 8 bits (300 is
// stored as 44).
void TGIFGraphicControlExtension::SetTransparentColorIndex(int Value) {
  if (FSubImage) {
    TGIFColorMap& map = FSubImage->ActiveColorMap();
    if (map.Count() > 0 && (Value < 0 || Value >= map.Count())) {
      Warning(GifSeverity, sBadColorIndex);
      Value = 0;
    }
  }
  FTransparentIndex = static_cast<uint8_t>(Value);
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  // Block size 4, the packed flags, the delay as a little-endian word, the transparent index, then
  // the zero terminator.
  const uint8_t d[6] = {4, FPacked, uint8_t(FDelay), uint8_t(FDelay >> 8), FTransparentIndex, 0};
  Stream.WriteBuffer(d, 6);
}

// Fields come from the first four bytes whatever the size byte says. Bytes that were never read
// stay zero, and a block longer than 4 has its extra bytes ignored.
void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  // The block is as long as its size byte says, followed by sub-blocks up to the terminator.
  uint8_t size = 0;
  uint8_t d[255] = {};
  int64_t got = 0;
  if (ReadByte(Stream, size)) got = Stream.Read(d, size);
  if (size == 0 || got < size || got < 4) Warning(GifSeverity, sPrematureEnd);
  FPacked = d[0];
  FDelay = static_cast<uint16_t>(Word(d + 1));
  FTransparentIndex = d[3];
  // The terminator is only looked for after a whole fixed block. A nonzero byte there is taken as
  // the start of further sub-blocks, which are skipped through their terminator.
  if (got == size && size > 0) {
    uint8_t terminator;
    if (!ReadByte(Stream, terminator))
      Warning(GifSeverity, sPrematureEnd);
    else if (terminator != 0) {
      Stream.Seek(-1, soCurrent);
      SkipBlocks(Stream);
    }
  }
  // Loading a transparent extension marks its frame transparent, so rendering builds a mask.
  if (Transparent() && FSubImage) FSubImage->SetTransparent(true);
}

void TGIFTextExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  // The 12-byte block holds left, top, grid width and grid height as little-endian words, then
  // cell width, cell height and the two colour indexes. The text sub-blocks follow.
  uint8_t d[13] = {12};
  const int words[4] = {Left, Top, GridWidth, GridHeight};
  for (int i = 0; i < 4; ++i) {
    d[1 + 2 * i] = uint8_t(words[i]);
    d[2 + 2 * i] = uint8_t(words[i] >> 8);
  }
  d[9] = uint8_t(CellWidth);
  d[10] = uint8_t(CellHeight);
  d[11] = uint8_t(ForegroundColorIndex);
  d[12] = uint8_t(BackgroundColorIndex);
  Stream.WriteBuffer(d, 13);
  WriteStrings(Stream, Text);
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  uint8_t size;
  ReadCheck(Stream, &size, 1);
  uint8_t d[255] = {};
  // Reads as many bytes as the size byte says. The fields come from the first 12, and a shorter
  // block leaves the rest zero.
  ReadCheck(Stream, d, size);
  Left = Word(d);
  Top = Word(d + 2);
  GridWidth = Word(d + 4);
  GridHeight = Word(d + 6);
  CellWidth = d[8];
  CellHeight = d[9];
  ForegroundColorIndex = d[10];
  BackgroundColorIndex = d[11];
  Text = ReadStrings(Stream);
}

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteStrings(Stream, Text);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  Text = ReadStrings(Stream);
}

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  // Always writes an 11-byte block holding the identifier, whatever size was read.
  WriteByte(Stream, 11);
  Stream.WriteBuffer(Identifier.data(), 11);
  SaveData(Stream);
}

// A block larger than 11 bytes has its excess skipped, and a block under 10 is an error. A 10-byte
// block still reads 11 bytes, then seeks back one, so LoadData reads that byte again as a
// sub-block length.
void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  uint8_t size;
  ReadCheck(Stream, &size, 1);
  if (size == 10) Identifier.fill(0);
  if (size < 10) Error(sAppBlockSize);
  ReadCheck(Stream, Identifier.data(), 11);
  Stream.Seek(int64_t(size) - 11, soCurrent);
  LoadData(Stream);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* Frame) : TGIFApplicationExtension(Frame) {
  std::memcpy(Identifier.data(), "NETSCAPE2.0", 11);
}

void TGIFAppExtNSLoop::SaveData(TStream& Stream) {
  // Sub-block 1 holds the loop count as a little-endian word: Loops 0 writes {3, 1, 0, 0}. The
  // buffer-size sub-block 2 is written only when nonzero.
  const uint8_t loop[4] = {3, 1, uint8_t(Loops), uint8_t(Loops >> 8)};
  Stream.WriteBuffer(loop, 4);
  if (BufferSize != 0) {
    const uint8_t buffer[6] = {5,
                               2,
                               uint8_t(BufferSize),
                               uint8_t(BufferSize >> 8),
                               uint8_t(BufferSize >> 16),
                               uint8_t(BufferSize >> 24)};
    Stream.WriteBuffer(buffer, 6);
  }
  WriteByte(Stream, 0);
}

// The low 3 bits of each sub-block's first byte say its kind. Kind 1 needs at least 3 bytes and
// kind 2 at least 5; other kinds are skipped. ReadCheck makes a cut-off sub-block an error.
void TGIFAppExtNSLoop::LoadData(TStream& Stream) {
  uint8_t length;
  while (ReadByte(Stream, length) && length != 0) {
    uint8_t d[255];
    ReadCheck(Stream, d, length);
    switch (d[0] & 7) {
      case 1:
        if (length < 3) Error(sInvalidData);
        Loops = Word(d + 1);
        break;
      case 2:
        if (length < 5) Error(sInvalidData);
        BufferSize = uint32_t(d[1]) | (uint32_t(d[2]) << 8) | (uint32_t(d[3]) << 16) |
                     (uint32_t(d[4]) << 24);
        break;
      default:
        break;
    }
  }
}

void TGIFUnknownAppExtension::SaveData(TStream& Stream) {
  // Blocks were read with a one-byte length, so each fits its length byte again.
  for (const auto& block : Blocks) {
    WriteByte(Stream, static_cast<uint8_t>(block.size()));
    Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  }
  WriteByte(Stream, 0);
}

// A cut-off sub-block is kept with the bytes that arrived and ends reading; an empty remainder is
// dropped.
void TGIFUnknownAppExtension::LoadData(TStream& Stream) {
  Blocks.clear();
  uint8_t length;
  while (ReadByte(Stream, length) && length != 0) {
    std::vector<uint8_t> block(length);
    const int64_t got = Stream.Read(block.data(), length);
    block.resize(static_cast<size_t>(got));
    if (!block.empty()) Blocks.push_back(std::move(block));
    if (got < length) break;
  }
}

// ---- frames ----

TGIFSubImage::TGIFSubImage(TGIFImage* Image)
    : TGIFItem(Image), FColorMap(this), FExtensions(Image, this) {}

// Extensions are cleared while the frame is still whole, because the graphic control extension's
// destructor calls back into its frame.
TGIFSubImage::~TGIFSubImage() {
  FExtensions.Clear();
}

int TGIFSubImage::GetVersion() const {
  // A sorted local table or any extension needs the 89a format; anything else can be written as
  // 87a.
  return FColorMap.Optimized() || FExtensions.Count() > 0 ? gv89a : gv87a;
}

void TGIFSubImage::Clear() {
  FExtensions.Clear();
  FColorMap.Clear();
  FData.clear();
  FData.shrink_to_fit();
  FLeft = FTop = FWidth = FHeight = 0;
  FTransparent = false;
  // FGCE pointed at an extension owned by the list cleared above, so it is reset too.
  FGCE = nullptr;
  FreeBitmap();
}

bool TGIFSubImage::GetEmpty() const {
  return FData.empty() || FWidth == 0 || FHeight == 0;
}

// Allocates Width × Height zero bytes, one palette index per pixel, row after row.
void TGIFSubImage::NewImage() {
  CheckPixels(FWidth, FHeight);
  FreeBitmap();
  FData.assign(static_cast<size_t>(int64_t(FWidth) * FHeight), 0);
}

void TGIFSubImage::NeedImage() {
  if (FData.empty()) NewImage();
  // Still empty after NewImage means a zero width or height, which has no pixels to hand out.
  if (FData.empty()) Error(sImageEmpty);
}

void TGIFSubImage::FreeImage() {
  FData.clear();
  FData.shrink_to_fit();
  FreeBitmap();
}

// Setting FNeedMask makes the next render build the transparency mask again.
void TGIFSubImage::FreeBitmap() {
  FBitmap.reset();
  FMask.clear();
  FNeedMask = true;
}

// A change of size throws away the old pixels and allocates zeroed ones; a move alone keeps them.
// The image's screen size then grows to hold the frame, warning only if it was already nonzero.
// For example, a 100×50 screen and a 20-wide frame at x 90 become 110 wide, with a width warning
// and then an exceeds-screen warning.
void TGIFSubImage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0 || AHeight < 0) Error(sBadPixel);
  if (AWidth != FWidth || AHeight != FHeight) {
    CheckPixels(AWidth, AHeight);
    FreeImage();
    FWidth = AWidth;
    FHeight = AHeight;
    NewImage();
  }
  FLeft = ALeft;
  FTop = ATop;
  if (!FImage) return;
  TGIFHeader& header = FImage->Header();
  bool warned = false;
  if (header.Width < int64_t(FLeft) + FWidth) {
    if (header.Width > 0) {
      Warning(GifSeverity, sWidthTooSmall);
      warned = true;
    }
    header.Width = FLeft + FWidth;
  }
  if (header.Height < int64_t(FTop) + FHeight) {
    if (header.Height > 0) {
      Warning(GifSeverity, sHeightTooSmall);
      warned = true;
    }
    header.Height = FTop + FHeight;
  }
  if (warned) Warning(GifSeverity, sExceedsScreen);
}

// Rows are FWidth bytes each, so row r starts at r × FWidth.
uint8_t* TGIFSubImage::GetScanline(int Row) {
  NeedImage();
  if (Row < 0 || Row >= FHeight) Error(sBadPixel);
  return FData.data() + int64_t(Row) * FWidth;
}

// Unlike SetPixel, this never allocates: reading a frame with no pixels is an error.
int TGIFSubImage::GetPixel(int X, int Y) const {
  if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight || FData.empty()) Error(sBadPixel);
  return FData[size_t(int64_t(Y) * FWidth + X)];
}

void TGIFSubImage::SetPixel(int X, int Y, int Value) {
  if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight) Error(sBadPixel);
  NeedImage();
  FData[size_t(int64_t(Y) * FWidth + X)] = static_cast<uint8_t>(Value);
  // The bitmap is dropped so the change shows on the next render.
  FreeBitmap();
}

// The local table wins when it has entries. Otherwise the global one is used if it has entries.
// With both empty, the empty local table is returned.
TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  if (FColorMap.Count() > 0 || !FImage) return FColorMap;
  if (FImage->GlobalColorMap().Count() > 0) return FImage->GlobalColorMap();
  return FColorMap;
}

// A frame without a graphic control extension uses index 0.
int TGIFSubImage::TransparentIndex() const {
  return FGCE ? FGCE->TransparentColorIndex() : 0;
}

// Extensions come first. A trailer or zero byte after them means the frame holds extensions only,
// with no image descriptor. The 10-byte descriptor is ',' followed by left, top, width and height
// as little-endian words, then the packed byte.
void TGIFSubImage::LoadFromStream(TStream& Stream, bool Pixels) {
  Clear();
  FExtensions.LoadFromStream(Stream, this);
  uint8_t b;
  if (!ReadByte(Stream, b)) return;
  Stream.Seek(-1, soCurrent);
  if (b == ';' || b == 0) return;
  uint8_t d[10];
  ReadCheck(Stream, d, 10);
  FLeft = Word(d + 1);
  FTop = Word(d + 3);
  FWidth = Word(d + 5);
  FHeight = Word(d + 7);
  FPacked = d[9];
  // A zero width or height is replaced by the screen size, with a warning.
  if (FWidth == 0 || FHeight == 0) {
    FWidth = FImage ? FImage->Width() : 0;
    FHeight = FImage ? FImage->Height() : 0;
    Warning(GifSeverity, sExceedsScreen);
  }
  CheckPixels(FWidth, FHeight);
  if (FPacked & 0x80) FColorMap.LoadFromStream(Stream, 2 << (FPacked & 7));
  // Without pixels, the minimum code size and all data sub-blocks are still consumed, so the next
  // block is read from the right place.
  if (!Pixels) {
    uint8_t minCodeSize;
    if (ReadByte(Stream, minCodeSize)) ReadDataBlocks(Stream, nullptr);
    return;
  }
  DecodeLzw(Stream);
  if (RenderOnLoad) GetBitmap();
}

namespace {

// Decodes the LZW code stream of one frame (sub-block payloads joined, 8 spare zero bytes behind)
// into Out, at most Count values in decoding order. Returns how many values were written;
// Warn receives the problems met. Never reads or writes outside its buffers: codes past the
// next free table entry and entries that lead back to themselves stop decoding.
int64_t DecodeCodes(const uint8_t* Buf, int64_t Bytes, int MinCodeSize, uint8_t* Out, int64_t Count,
                    const std::function<void(const char*)>& Warn) {
  // Code sizes above 8 are capped, because output values are bytes. For example, minimum size 2
  // gives clear code 4, end code 5, 3-bit codes and 6 as the first free entry.
  const int setCodeSize = std::min(MinCodeSize, 8);
  const int clearCode = 1 << setCodeSize;
  const int endCode = clearCode + 1;
  int codeSize = setCodeSize + 1;
  int maxCodeSize = 2 * clearCode;
  int maxCode = clearCode + 2;
  // Table entries: the string of code c is the string of Prefix[c] followed by Suffix[c]; Length
  // is its length (0 marks an entry that names itself) and First its first value.
  static thread_local uint16_t prefix[4096], suffix[4096], length[4096], first[4096];
  // The tables are static and shared between calls on one thread, so every entry is reset. Literal
  // codes are single values, and every other entry is a two-value placeholder.
  for (int i = 0; i < 4096; ++i) {
    prefix[i] = 0;
    suffix[i] = static_cast<uint16_t>(i < clearCode ? i : 0);
    length[i] = static_cast<uint16_t>(i < clearCode ? 1 : 2);
    first[i] = static_cast<uint16_t>(i < clearCode ? i : 0);
  }
  int resetTop = maxCode;  // entries from clearCode below this may have been written

  const uint64_t totalBits = uint64_t(Bytes) * 8;
  uint64_t bitPos = 0;
  // Bits are taken least-significant first. Eight bytes are loaded from the byte that holds bitPos
  // (the 8 spare bytes keep this in bounds), shifted by the bit offset and masked to n bits. At
  // bitPos 5 with n 3, for example, this gives bits 5 to 7 of byte 0. The result is -1 when too
  // few bits are left.
  auto readCode = [&](int n) -> int {
    if (bitPos + uint64_t(n) > totalBits) {
      if (bitPos >= totalBits) Warn(sUnderRun);
      return -1;
    }
    uint64_t v;
    std::memcpy(&v, Buf + (bitPos >> 3), 8);
    bitPos += uint64_t(n);
    return static_cast<int>((v >> ((bitPos - uint64_t(n)) & 7)) & ((1u << n) - 1));
  };

  int64_t pos = 0;
  int oldCode = 0, firstCode = 0;
  bool pendingClear = true;  // data that does not start with a clear code is read as if it did
  uint8_t stack[4100];
  // Writes the string of Code (Len values) at Out + At, or as much of it as fits.
  auto expand = [&](int Code, int Len, int64_t At) {
    const bool fits = At + Len <= Count;
    uint8_t* p = fits ? Out + At : stack;
    int c = Code;
    for (int k = Len - 1; k > 0; --k) {
      p[k] = static_cast<uint8_t>(suffix[c]);
      c = prefix[c];
    }
    p[0] = static_cast<uint8_t>(suffix[c]);
    if (!fits) std::memcpy(Out + At, stack, static_cast<size_t>(Count - At));
  };

  while (pos < Count) {
    int code;
    if (pendingClear) {
      code = clearCode;
      pendingClear = false;
    } else {
      code = readCode(codeSize);
      if (code < 0) break;
    }
    // Only entries defined since the last reset are cleared, which saves refilling all 4096
    // entries on every clear code.
    if (code == clearCode) {
      for (int i = clearCode; i < resetTop; ++i) {
        prefix[i] = 0;
        suffix[i] = 0;
        length[i] = 2;
        first[i] = 0;
      }
      codeSize = setCodeSize + 1;
      maxCodeSize = 2 * clearCode;
      maxCode = clearCode + 2;
      resetTop = maxCode;
      // Runs of clear codes are stepped over. The first real code after a clear starts a new
      // string and is written as a single value.
      do {
        code = readCode(codeSize);
      } while (code == clearCode);
      if (code < 0) break;
      if (code > maxCode) {
        Warn(sCircular);
        break;
      }
      firstCode = oldCode = code;
      Out[pos++] = static_cast<uint8_t>(code);
      continue;
    }
    if (code == endCode) break;
    if (code > maxCode) {
      Warn(sCircular);
      break;
    }
    int newFirst;
    if (code < clearCode) {
      Out[pos++] = static_cast<uint8_t>(code);
      newFirst = code;
    } else if (code < maxCode) {
      const int len = length[code];
      if (len == 0) {
        Warn(sCircular);
        break;
      }
      expand(code, len, pos);
      pos = std::min(pos + len, Count);
      newFirst = first[code];
    } else {
      // The code about to be defined: the previous string and its own first value.
      const int len = length[oldCode];
      if (len == 0) {
        Warn(sCircular);
        break;
      }
      expand(oldCode, len, pos);
      // The extra value is written only if it still fits inside Out.
      if (pos + len < Count) Out[pos + len] = static_cast<uint8_t>(firstCode);
      pos = std::min(pos + len + 1, Count);
      newFirst = first[oldCode];
    }
    // The new entry is the previous string plus the first value of the current one. A length of 0
    // marks an entry that refers to itself or descends from one, so decoding it stops. The code
    // width grows once the table reaches the next power of two, up to 12 bits: with 3-bit codes,
    // the width becomes 4 when maxCode reaches 8. A full table adds nothing until the next clear.
    if (maxCode < 4096) {
      prefix[maxCode] = static_cast<uint16_t>(oldCode);
      suffix[maxCode] = static_cast<uint16_t>(newFirst);
      const int oldLen = length[oldCode];
      length[maxCode] = static_cast<uint16_t>(oldCode == maxCode || oldLen == 0 ? 0 : oldLen + 1);
      first[maxCode] = first[oldCode];
      ++maxCode;
      resetTop = std::max(resetTop, maxCode);
      if (maxCode >= maxCodeSize && maxCodeSize < 4096) {
        maxCodeSize *= 2;
        ++codeSize;
      }
    }
    oldCode = code;
    firstCode = newFirst;
  }
  return pos;
}

}  // namespace

// With Joined null, the sub-blocks are only skipped. A sub-block longer than what is left warns,
// takes the rest and ends the loop.
void TGIFSubImage::ReadDataBlocks(TStream& Stream, std::vector<uint8_t>* Joined) {
  uint8_t length;
  while (ReadByte(Stream, length) && length != 0) {
    int64_t n = length;
    const int64_t left = Remaining(Stream);
    if (n > left) {
      Warning(GifSeverity, sPrematureEnd);
      n = left;
    }
    if (!Joined) {
      Stream.Seek(n, soCurrent);
      if (n < length) break;
      continue;
    }
    const size_t at = Joined->size();
    Joined->resize(at + static_cast<size_t>(n));
    const int64_t got = Stream.Read(Joined->data() + at, n);
    Joined->resize(at + static_cast<size_t>(std::max<int64_t>(got, 0)));
    if (got < length) break;
  }
}

void TGIFSubImage::DecodeLzw(TStream& Stream) {
  FreeBitmap();
  const int64_t count = int64_t(FWidth) * FHeight;
  CheckPixels(FWidth, FHeight);
  // Pixels the codes never reach keep this fill. A transparent frame fills with its transparent
  // index, so those pixels show through.
  FData.assign(static_cast<size_t>(count),
               static_cast<uint8_t>(FTransparent ? TransparentIndex() : 0));
  uint8_t minCodeSize;
  if (!ReadByte(Stream, minCodeSize)) return;

  // Join the sub-blocks up to the terminator first: every sub-block of the frame is consumed
  // whatever the codes do, so the next block is read from the right place.
  std::vector<uint8_t> buf;
  // The reservation is capped by what the stream still holds, so a false frame size cannot reserve
  // an unbounded amount. The extra 8 bytes are for the padding below.
  buf.reserve(static_cast<size_t>(std::min<int64_t>(Remaining(Stream), count + 1024)) + 8);
  ReadDataBlocks(Stream, &buf);
  const int64_t bytes = static_cast<int64_t>(buf.size());
  // Zero bytes that let readCode load 8 bytes at any bit position in the real data.
  buf.resize(buf.size() + 8, 0);

  auto warn = [this](const char* message) { Warning(GifSeverity, message); };
  const int64_t decoded = DecodeCodes(buf.data(), bytes, minCodeSize, FData.data(), count, warn);
  if (!Interlaced() || decoded == 0) return;
  // Rows arrive in four passes: 0, 8, 16 ...; 4, 12 ...; 2, 6 ...; 1, 3 .... Decoded in that
  // order, they move to their places within the pixels: row r takes the decoding's row
  // Source(r) (rows the data did not reach hold the fill value). Following each cycle of that
  // permutation with one spare row moves every row once, without a second frame-sized buffer.
  const int64_t h = FHeight, pass1 = (h + 7) / 8, pass2 = pass1 + (h + 3) / 8,
                pass3 = pass2 + (h + 1) / 4;
  auto source = [&](int64_t r) {
    if (r % 8 == 0) return r / 8;
    if (r % 8 == 4) return pass1 + r / 8;
    if (r % 4 == 2) return pass2 + r / 4;
    return pass3 + r / 2;
  };
  const size_t w = static_cast<size_t>(FWidth);
  uint8_t* rows = FData.data();
  std::vector<uint8_t> spare(w);
  std::vector<bool> placed(static_cast<size_t>(h), false);
  // Each cycle starts from its lowest unplaced row. Its content goes to spare, each row takes its
  // source's row, and the last row of the cycle takes spare. placed stops a cycle from being
  // walked twice.
  for (int64_t start = 0; start < h; ++start) {
    if (placed[size_t(start)]) continue;
    placed[size_t(start)] = true;
    int64_t r = start, from = source(start);
    if (from == start) continue;
    std::memcpy(spare.data(), rows + start * w, w);
    for (; from != start; r = from, from = source(r)) {
      std::memcpy(rows + r * w, rows + from * w, w);
      placed[size_t(from)] = true;
    }
    std::memcpy(rows + r * w, spare.data(), w);
  }
}

void TGIFSubImage::Compress(TStream& Stream) {
  int bits, colors;
  // Without a local table, the image's depth is used with a full power-of-two colour count.
  if (FColorMap.Count() > 0) {
    bits = FColorMap.BitsPerPixel();
    colors = FColorMap.Count();
  } else {
    bits = FImage ? FImage->BitsPerPixel() : 8;
    colors = 1 << bits;
  }
  std::unique_ptr<TGIFEncoder> encoder;
  // Compression method 1 selects the RLE encoder; any other value, or no image, uses LZW.
  if (FImage && FImage->CompressionMethod == 1)
    encoder = std::make_unique<TRLEEncoder>();
  else
    encoder = std::make_unique<TLZWEncoder>();
  TGIFImage* image = FImage;
  // Encoder warnings go to the image with this frame as their source; without an image they are
  // dropped.
  encoder->OnWarning = [this, image](int Severity, const std::string& Message) {
    if (image) image->Warning(this, Severity, Message);
  };
  encoder->Encode(Stream, bits, colors, Data(), Interlaced(), FHeight, FWidth);
}

void TGIFSubImage::SaveToStream(TStream& Stream) {
  // Extensions come before the image descriptor. An empty frame writes only those.
  FExtensions.SaveToStream(Stream);
  if (GetEmpty()) return;
  CheckSavable(FLeft, FTop);
  CheckSavable(FWidth, FHeight);
  if (FColorMap.Count() > 0) {
    FPacked = 0x80;
    if (FColorMap.Optimized()) FPacked |= 0x20;
    FPacked |= (FColorMap.BitsPerPixel() - 1) & 7;
  } else {
    // Without a local table, only the interlace flag (0x40) and the reserved bits (0x18) are kept;
    // the table and sort bits are cleared.
    FPacked &= 0x58;
  }
  uint8_t d[10] = {','};
  d[1] = uint8_t(FLeft);
  d[2] = uint8_t(FLeft >> 8);
  d[3] = uint8_t(FTop);
  d[4] = uint8_t(FTop >> 8);
  d[5] = uint8_t(FWidth);
  d[6] = uint8_t(FWidth >> 8);
  d[7] = uint8_t(FHeight);
  d[8] = uint8_t(FHeight >> 8);
  d[9] = FPacked;
  Stream.WriteBuffer(d, 10);
  if (FPacked & 0x80) FColorMap.SaveToStream(Stream);
  Compress(Stream);
}

// Reorders the active colours into the blue, green, red byte order of bitmap scanlines. All 256
// entries are read, and those past Count are zero.
std::array<uint8_t, 256 * 3> TGIFSubImage::RenderPalette() {
  std::array<uint8_t, 256 * 3> bgr{};
  const uint8_t* rgb = ActiveColorMap().Data();
  for (int i = 0; i < 256; ++i) {
    bgr[3 * size_t(i)] = rgb[3 * size_t(i) + 2];
    bgr[3 * size_t(i) + 1] = rgb[3 * size_t(i) + 1];
    bgr[3 * size_t(i) + 2] = rgb[3 * size_t(i)];
  }
  return bgr;
}

// Renders lazily and keeps the result until FreeBitmap drops it. The image decides whether
// dithering is used.
TBitmap& TGIFSubImage::GetBitmap() {
  if (!FBitmap) {
    if (FImage && FImage->ShouldDither())
      RenderDithered();
    else
      RenderBitmap();
  }
  return *FBitmap;
}

// The mask is built by rendering, so asking for it forces a render first.
const std::vector<uint8_t>& TGIFSubImage::Mask() {
  GetBitmap();
  return FMask;
}

bool TGIFSubImage::HasMask() {
  return !Mask().empty();
}

void TGIFSubImage::RenderBitmap() {
  auto bitmap = std::make_unique<TBitmap>(FWidth, FHeight);
  FMask.clear();
  if (GetEmpty()) {
    FBitmap = std::move(bitmap);
    return;
  }
  const auto pal = RenderPalette();
  // The mask is rebuilt only when a transparent frame has been freed since the last render.
  const bool masked = FTransparent && FNeedMask;
  const uint8_t t = static_cast<uint8_t>(TransparentIndex());
  bool anySet = false;
  if (masked) FMask.assign(FData.size(), 0);
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* s = FData.data() + int64_t(y) * FWidth;
    uint8_t* d = bitmap->ScanLine(y);
    for (int x = 0; x < FWidth; ++x, d += 3) {
      const uint8_t* c = &pal[3 * size_t(s[x])];
      d[0] = c[0];
      d[1] = c[1];
      d[2] = c[2];
    }
    if (masked) {
      uint8_t* m = FMask.data() + int64_t(y) * FWidth;
      for (int x = 0; x < FWidth; ++x) {
        // One byte per pixel: 1 where the pixel holds the transparent index.
        m[x] = s[x] == t;
        anySet |= s[x] == t;
      }
    }
    if (FImage && (y & 31) == 31)
      FImage->Progress(this, TProgressStage::psRunning,
                       static_cast<int>(int64_t(y) * 100 / FHeight), false, TRect{}, sRendering);
  }
  // If no pixel matched, the mask is dropped, so HasMask reports false.
  if (!anySet) FMask.clear();
  FNeedMask = false;
  FBitmap = std::move(bitmap);
}

void TGIFSubImage::RenderDithered() {
  auto bitmap = std::make_unique<TBitmap>(FWidth, FHeight);
  FMask.clear();
  if (GetEmpty()) {
    FBitmap = std::move(bitmap);
    return;
  }
  const uint8_t* rgb = ActiveColorMap().Data();
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer engine(FWidth, lookup);
  const bool masked = FTransparent && FNeedMask;
  const uint8_t t = static_cast<uint8_t>(TransparentIndex());
  bool anySet = false;
  if (masked) FMask.assign(FData.size(), 0);
  // Transparent pixels show the web colour of the transparent entry.
  const uint8_t* tc = rgb + 3 * size_t(t);
  // Each of the three digits in base 6 of the web index is scaled by 51; index 215, for example,
  // gives 255 for all three bytes.
  const int web = WebPaletteIndex(tc[0], tc[1], tc[2]);
  const uint8_t fill[3] = {uint8_t(web % 6 * 51), uint8_t(web / 6 % 6 * 51),
                           uint8_t(web / 36 * 51)};
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* s = FData.data() + int64_t(y) * FWidth;
    uint8_t* d = bitmap->ScanLine(y);
    uint8_t* m = masked ? FMask.data() + int64_t(y) * FWidth : nullptr;
    if (masked)
      for (int x = 0; x < FWidth; ++x) std::memcpy(d + 3 * x, fill, 3);
    // The engine chooses which column comes next and gives an out-of-range column at the row's
    // end. Skip keeps its error state in step for transparent pixels.
    for (int x = engine.Column(); x >= 0 && x < FWidth; x = engine.Column()) {
      if (m && s[x] == t) {
        m[x] = 1;
        anySet = true;
        engine.Skip();
        continue;
      }
      const uint8_t* c = rgb + 3 * size_t(s[x]);
      uint8_t r, g, b;
      engine.Dither(c[0], c[1], c[2], r, g, b);
      d[3 * x] = b;
      d[3 * x + 1] = g;
      d[3 * x + 2] = r;
    }
    engine.NextLine();
  }
  if (!anySet) FMask.clear();
  FNeedMask = false;
  FBitmap = std::move(bitmap);
}

void TGIFSubImage::Draw(TCanvas& ACanvas, const TRect& ARect, bool DoTransparent, bool DoTile) {
  if (GetEmpty()) return;
  // Tiling draws into ARect as given; otherwise FrameRect places the frame within the screen.
  const TRect r =
      DoTile ? ARect
             : FrameRect(*this, ARect, FImage ? FImage->Width() : 0, FImage ? FImage->Height() : 0);
  // Drawn at its own size and not rendered yet (opening a file draws each frame once), the
  // pixels' colours go straight onto the canvas: no bitmap of the frame is made.
  if (!FBitmap && r.Width() == FWidth && r.Height() == FHeight &&
      !(FImage && FImage->ShouldDither())) {
    DrawPixels(ACanvas.Bitmap(), r.Left, r.Top, DoTransparent && FTransparent);
    return;
  }
  TBitmap& bmp = GetBitmap();
  const uint8_t* mask = DoTransparent && !FMask.empty() ? FMask.data() : nullptr;
  StretchMasked(ACanvas.Bitmap(), r, bmp, mask);
}

// Clipped to the destination; a frame entirely outside it draws nothing.
void TGIFSubImage::DrawPixels(TBitmap& Dest, int X, int Y, bool Masked) {
  const int x0 = std::max(X, 0),
            x1 = static_cast<int>(std::min<int64_t>(int64_t(X) + FWidth, Dest.Width()));
  const int y0 = std::max(Y, 0),
            y1 = static_cast<int>(std::min<int64_t>(int64_t(Y) + FHeight, Dest.Height()));
  if (x0 >= x1 || y0 >= y1) return;
  const auto bgr = RenderPalette();
  // Each colour as 4 bytes, so a pixel is one store; the last of a row takes 3.
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] = bgr[3 * size_t(i)] | (uint32_t(bgr[3 * size_t(i) + 1]) << 8) |
                (uint32_t(bgr[3 * size_t(i) + 2]) << 16);
  const uint8_t t = static_cast<uint8_t>(TransparentIndex());
  const int n = x1 - x0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = FData.data() + int64_t(y - Y) * FWidth + (x0 - X);
    uint8_t* d = Dest.ScanLine(y) + 3 * int64_t(x0);
    // Masked drawing leaves transparent pixels untouched in the destination.
    if (Masked) {
      for (int i = 0; i < n; ++i)
        if (s[i] != t) std::memcpy(d + 3 * i, &bgr[3 * size_t(s[i])], 3);
      continue;
    }
    // Each 4-byte store writes one byte of the next pixel, which the next store then overwrites.
    // The last pixel takes 3 bytes, so nothing past the clipped row is touched.
    for (int i = 0; i < n - 1; ++i) std::memcpy(d + 3 * i, &colour[s[i]], 4);
    std::memcpy(d + 3 * (n - 1), &colour[s[n - 1]], 3);
  }
}

void TGIFSubImage::Assign(const TGIFSubImage& Source) {
  if (&Source == this) return;
  Clear();
  // An empty source leaves this frame cleared.
  if (Source.GetEmpty()) return;
  FLeft = Source.FLeft;
  FTop = Source.FTop;
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
  FPacked = Source.FPacked;
  FTransparent = Source.FTransparent;
  FData = Source.FData;
  FColorMap.Assign(Source.FColorMap);
  // Extensions are copied by writing them to memory and reading them back, so each gets a new
  // instance bound to this frame. The ',' appended ends the list loader's loop.
  if (Source.FExtensions.Count() > 0) {
    TMemoryStream copy;
    const_cast<TGIFExtensionList&>(Source.FExtensions).SaveToStream(copy);
    WriteByte(copy, ',');
    copy.SetPosition(0);
    FExtensions.LoadFromStream(copy, this);
  }
}

// Source must be at least as large as the frame, which SetBounds has sized from it.
void TGIFSubImage::ImportIndexed(const TIndexedBitmap& Source) {
  FColorMap.ImportPalette(Source.Palette);
  for (int y = 0; y < FHeight; ++y) {
    std::memcpy(FData.data() + int64_t(y) * FWidth, Source.ScanLine(y), size_t(FWidth));
    if (FImage && (y & 31) == 31)
      FImage->Progress(this, TProgressStage::psRunning, int(int64_t(y) * 100 / FHeight), false,
                       TRect{}, sConverting);
  }
}

// Source rows are blue, green, red. A colour beyond the 256th distinct one makes AddUnique fail
// with a table overflow.
void TGIFSubImage::Import24(const TBitmap& Source) {
  // The last few colours added answer most lookups of a photograph's neighbouring pixels.
  TColor cacheColor[8];
  int cacheIndex[8];
  int cached = 0, next = 0;
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* s = Source.ScanLine(y);
    uint8_t* d = FData.data() + int64_t(y) * FWidth;
    for (int x = 0; x < FWidth; ++x, s += 3) {
      const TColor c = TColor(s[2]) | (TColor(s[1]) << 8) | (TColor(s[0]) << 16);
      int index = -1;
      // The cache is filled round-robin: after 8 misses, next wraps back to 0 and the oldest
      // colour is replaced.
      for (int i = 0; i < cached; ++i)
        if (cacheColor[i] == c) {
          index = cacheIndex[i];
          break;
        }
      if (index < 0) {
        index = FColorMap.AddUnique(c);
        cacheColor[next] = c;
        cacheIndex[next] = index;
        next = (next + 1) & 7;
        cached = std::min(cached + 1, 8);
      }
      d[x] = static_cast<uint8_t>(index);
    }
    if (FImage && (y & 31) == 31)
      FImage->Progress(this, TProgressStage::psRunning, int(int64_t(y) * 100 / FHeight), false,
                       TRect{}, sConverting);
  }
}

void TGIFSubImage::Assign(const TBitmap& Source) {
  Clear();
  if (Source.Empty()) return;
  // Both the 16-bit size fields and the total pixel limit are checked before any allocation.
  if (Source.Width() > 65535 || Source.Height() > 65535 ||
      int64_t(Source.Width()) * Source.Height() > kGifMaxPixels)
    throw GIFException(
        PictureTooLargeToSaveMessage("GIF", Source.Width(), Source.Height(), 65535, kGifMaxPixels));
  SetBounds(0, 0, Source.Width(), Source.Height());
  const int method = FImage ? FImage->ColorReduction : GIFDefaultColorReduction;
  const int dither = FImage ? FImage->DitherMode : GIFDefaultDitherMode;
  const int bits = FImage ? FImage->ReductionBits : GIFDefaultReductionBits;
  TIndexedBitmap reduced = ReduceBitmapColors(Source, method, dither, nullptr, bits);
  // Without a palette to reduce to (method 9 here) or with an unknown method there is nothing
  // to take; that is the caller's mistake, not an empty picture.
  if (reduced.Empty()) Error(sBadReduction);
  if (FImage) FImage->Progress(this, TProgressStage::psStarting, 0, false, TRect{}, sConverting);
  try {
    // An 8-bit result is copied with its palette. A 24-bit result, or any other format (which
    // falls back to the source), is indexed colour by colour.
    if (reduced.PixelFormat == pf8bit)
      ImportIndexed(reduced);
    else
      Import24(reduced.PixelFormat == pf24bit ? reduced.Bitmap : Source);
  } catch (...) {
    // The ending stage is reported even when the import fails, so a progress display is not left
    // open; the error is then passed on.
    if (FImage) FImage->Progress(this, TProgressStage::psEnding, 0, false, TRect{}, sConverting);
    throw;
  }
  if (FImage) FImage->Progress(this, TProgressStage::psEnding, 100, false, TRect{}, sConverting);
}
