// The graphic class the editor opens and saves ".png" files with: the chunks of a file read and
// written in order, the gamma tables, drawing with transparency and pixel access, and the
// unit's exceptions.
#include "formats/pngimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "formats/pnglang.h"
#include "formats/pngprivate.h"

// Each generated constructor only forwards the message to Exception; the class bodies come from
// the matching macro in the header.
#define VEMLA_PNG_EXCEPTION_BODY(Name) \
  Name::Name(const std::string& message) : Exception(message) {}
VEMLA_PNG_EXCEPTION_BODY(EPngError)
VEMLA_PNG_EXCEPTION_BODY(EPNGInvalidFileHeader)
VEMLA_PNG_EXCEPTION_BODY(EPNGIHDRNotFirst)
VEMLA_PNG_EXCEPTION_BODY(EPngUnexpectedEnd)
VEMLA_PNG_EXCEPTION_BODY(EPngInvalidCRC)
VEMLA_PNG_EXCEPTION_BODY(EPngInvalidIHDR)
VEMLA_PNG_EXCEPTION_BODY(EPNGSizeExceeds)
VEMLA_PNG_EXCEPTION_BODY(EPNGUnknownCompression)
VEMLA_PNG_EXCEPTION_BODY(EPNGUnknownInterlace)
VEMLA_PNG_EXCEPTION_BODY(EPNGInvalidPalette)
VEMLA_PNG_EXCEPTION_BODY(EPNGUnknownCriticalChunk)
VEMLA_PNG_EXCEPTION_BODY(EPNGNoImageData)
VEMLA_PNG_EXCEPTION_BODY(EPNGMissingMultipleIDAT)
VEMLA_PNG_EXCEPTION_BODY(EPNGZLIBError)
VEMLA_PNG_EXCEPTION_BODY(EPNGOutMemory)
VEMLA_PNG_EXCEPTION_BODY(EPNGHeaderNotPresent)
#undef VEMLA_PNG_EXCEPTION_BODY

using namespace PngPrivate;

namespace {

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

// ---- TPNGObject ----

TPNGObject::TPNGObject() {
  // Starting from ClearChunks leaves a new picture empty, with both gamma tables mapping every
  // byte to itself.
  ClearChunks();
}
TPNGObject::~TPNGObject() = default;

void TPNGObject::ClearChunks() {
  // Identity tables make a picture without gAMA draw and save its samples unchanged. AssignPNG
  // copies tables only after calling this, because this call resets them.
  for (int i = 0; i < 256; ++i) GammaTable[i] = InverseTable[i] = uint8_t(i);
  Chunks.clear();
}

TChunkIHDR* TPNGObject::Header() const {
  if (Chunks.empty()) return nullptr;
  // Only index 0 is looked at. LoadFromStream and AssignFromBitmap both put the header there, and
  // the cast gives nullptr if another class sits first.
  return dynamic_cast<TChunkIHDR*>(Chunks[0].get());
}

int TPNGObject::Width() const {
  TChunkIHDR* h = Header();
  return h ? int(h->Width) : 0;
}
int TPNGObject::Height() const {
  TChunkIHDR* h = Header();
  return h ? int(h->Height) : 0;
}

void TPNGObject::SetWidth(int) {
  throw EPngError(EPNGCannotChangeSizeText);
}
void TPNGObject::SetHeight(int) {
  throw EPngError(EPNGCannotChangeSizeText);
}

void TPNGObject::SetMaxIdatChunkSize(int value) {
  // 65535 is a floor, not a cap: 1000 becomes 65535, while 100000 is kept.
  maxIdatChunkSize_ = std::max(value, 65535);
}

void TPNGObject::SetGammaTables(uint32_t gamma) {
  // A gAMA of 45455 gives 0.45455 × 2.2 ≈ 1.0, so the exponent is about 1 and both tables stay
  // close to identity.
  const double exponent = 1.0 / (double(gamma) / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    const double base = i / 255.0;
    const double p = base == 0.0 ? 0.0 : exponent == 0.0 ? 1.0 : std::pow(base, exponent);
    const double v = std::nearbyint(255.0 * p);
    GammaTable[i] = uint8_t(std::clamp(v, 0.0, 255.0));
    // When several inputs round to the same output, the largest input wins. Inverse entries that
    // no output reaches keep whatever they held before this call.
    InverseTable[GammaTable[i]] = uint8_t(i);
  }
}

void TPNGObject::GetPixelInfo(uint32_t width, size_t& rowBytes, int& offset) const {
  TChunkIHDR* h = Header();
  rowBytes = 0;
  offset = 0;
  if (!h) return;
  int channels = 1;
  switch (h->ColorType) {
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
  }
  // Rounds the bit count up to whole bytes. Ten 8-bit RGB pixels give (240 + 7) / 8 = 30; ten
  // 1-bit grey pixels give 17 / 8 = 2.
  rowBytes = (size_t(width) * h->BitDepth * channels + 7) / 8;
  // Packed grey and palette rows step one byte; all others step one whole pixel, e.g. 16-bit RGBA
  // gives 16 × 4 / 8 = 8.
  if (h->ColorType == 3 || (h->ColorType == 0 && h->BitDepth < 16))
    offset = 1;
  else
    offset = h->BitDepth * channels / 8;
}

// Grey and RGB use tRNS as a single colour key, while palette tRNS gives each entry its own alpha.
// Types 4 and 6 carry alpha in every pixel, tRNS or not.
TPNGTransparencyMode TPNGObject::TransparencyMode() const {
  TChunkIHDR* h = Header();
  if (!h) return ptmNone;
  switch (h->ColorType) {
    case 0:
    case 2:
      return Find<TChunktRNS>() ? ptmBit : ptmNone;
    case 3:
      return Find<TChunktRNS>() ? ptmPartial : ptmNone;
    case 4:
    case 6:
      return ptmPartial;
    default:
      return ptmNone;
  }
}

void TPNGObject::LoadFromStream(TStream& stream) {
  // Clearing first means a load that throws leaves an empty picture, never the previous one.
  ClearChunks();
  try {
    uint8_t sig[8];
    if (stream.Read(sig, 8) != 8 || std::memcmp(sig, kSignature, 8) != 0)
      throw EPNGInvalidFileHeader(EPNGInvalidFileHeaderText);
    Chunks.reserve(10);
    bool hasIdat = false;
    for (;;) {
      uint8_t head[8];
      const int64_t got = stream.Read(head, 8);
      if (got != 8) ThrowUnexpectedEnd();
      const uint32_t length = BE32(head);
      const std::string name(reinterpret_cast<const char*>(head + 4), 4);
      CheckChunkLength(stream, length);
      if (Chunks.empty() && name != "IHDR") throw EPNGIHDRNotFirst(EPNGIHDRNotFirstText);
      if (!Chunks.empty() && name == "IHDR") throw EPngInvalidIHDR(EPngInvalidIHDRText);
      // A palette after the image data comes too late to colour it (and a second one would
      // replace the colours the pixels were drawn with).
      if (name == "cHRM" || (hasIdat && (name == "IDAT" || name == "PLTE"))) {
        // Skips both the data and the CRC without checking the CRC.
        stream.Seek(int64_t(length) + 4, soCurrent);
        continue;
      }
      if (name == "IDAT") {
        TChunkIHDR* h = Header();
        if (h && h->ColorType == 3 && !Find<TChunkPLTE>())
          throw EPNGInvalidPalette(EPNGInvalidPaletteText);
        hasIdat = true;
      }
      std::unique_ptr<TChunk> chunk = CreateChunkByName(this, name);
      const TChunk& made = *chunk;
      // An unregistered chunk is stored as a plain TChunk. It is only refused when bit 0x20 of its
      // first name letter is clear, which marks it as critical.
      if (typeid(made) == typeid(TChunk) && (head[4] & 0x20) == 0)
        throw EPNGUnknownCriticalChunk(EPNGUnknownCriticalChunkText);
      TChunk* c = chunk.get();
      // The chunk is already owned by Chunks while it loads, so a throw from its LoadFromStream is
      // freed by the ClearChunks in the catch.
      Chunks.push_back(std::move(chunk));
      const bool more = c->LoadFromStream(stream, name, length);
      // A tRNS that doesn't fit the colour type is ignored, as other decoders do.
      if (auto* t = dynamic_cast<TChunktRNS*>(c); t && !t->FitsColorType()) Chunks.pop_back();
      // Nothing after IEND is read, and a chunk can also stop the loop by returning false.
      if (!more || name == "IEND") break;
    }
    Chunks.shrink_to_fit();
    if (!hasIdat) throw EPNGNoImageData(EPNGNoImageDataText);
  } catch (const EStreamError&) {
    ClearChunks();
    ThrowUnexpectedEnd();
  } catch (...) {
    ClearChunks();
    throw;
  }
}

void TPNGObject::SaveToStream(TStream& stream) {
  // A file of the signature alone, or of a header without pixels, is no picture.
  TChunkIHDR* h = Header();
  if (!h || h->Width == 0 || h->Height == 0) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  stream.WriteBuffer(kSignature, 8);
  // Chunks are written in list order, and the result of each chunk's SaveToStream is not checked.
  for (auto& c : Chunks) c->SaveToStream(stream);
}

void TPNGObject::AssignPNG(const TPNGObject& source) {
  // Without this guard, ClearChunks would empty the source before its chunks are copied.
  if (&source == this) return;
  InterlaceMethod = source.InterlaceMethod;
  // Goes through the setter so the 65535 floor still holds.
  SetMaxIdatChunkSize(source.MaxIdatChunkSize());
  CompressionLevel = source.CompressionLevel;
  RowFilters = source.RowFilters;
  ClearChunks();
  // The held colours went through the source's gamma table; saving needs its inverse.
  GammaTable = source.GammaTable;
  InverseTable = source.InverseTable;
  for (auto& c : source.Chunks) {
    // Each copy is made by the source chunk's own class and owned by this picture.
    std::unique_ptr<TChunk> copy = c->CreateSame(this);
    copy->Assign(*c);
    Chunks.push_back(std::move(copy));
  }
}

void TPNGObject::AssignFromBitmap(const TBitmap& source) {
  // The product is taken in 64 bits to avoid int overflow. 20000 × 20000 is refused, being over
  // 2^28 pixels, even though each side is under 65536.
  if (int64_t(source.Width()) * source.Height() > kPngMaxPixels || source.Width() >= 65536 ||
      source.Height() >= 65536)
    throw EPNGSizeExceeds(
        PictureTooLargeToSaveMessage("PNG", source.Width(), source.Height(), 65535, kPngMaxPixels));
  ClearChunks();
  InterlaceMethod = 0;
  auto header = std::make_unique<TChunkIHDR>(this);
  TChunkIHDR* h = header.get();
  // Pushed before PrepareFromBitmap runs, so the header is at index 0 where Header() finds it.
  Chunks.push_back(std::move(header));
  h->PrepareFromBitmap(source);
  Chunks.push_back(CreateChunkByName(this, "IDAT"));
  Chunks.push_back(CreateChunkByName(this, "IEND"));
}

// ---- drawing ----

namespace {

inline uint8_t Blend(unsigned src, unsigned alpha, unsigned bg) {
  // Divides by 256 with an added 255 so both ends are exact. With alpha 255 and src 200: (51000 +
  // 255) >> 8 = 200. With alpha 0 the result is bg.
  return uint8_t((src * alpha + 255 + (255 - alpha) * bg) >> 8);
}

inline unsigned HeldIndex(const uint8_t* row, int bpp, uint32_t x) {
  switch (bpp) {
    case 8:
      return row[x];
    case 4:
      // Even x reads the high nibble and odd x the low one; x = 5 reads the low nibble of row[2].
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default:
      // One bit per pixel, most significant bit first: x = 10 reads bit 5 of row[1].
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

}  // namespace

void TPNGObject::Draw(TCanvas& canvas, int x, int y) {
  TChunkIHDR* h = Header();
  if (!h || h->Width == 0) return;
  TBitmap& dst = canvas.Bitmap();
  // Clips to the canvas. For x = -3, width 10 and a canvas 5 wide, the source columns run 3 to 7
  // and land at 0 to 4.
  const int64_t sx0 = std::max<int64_t>(0, -int64_t(x)), sy0 = std::max<int64_t>(0, -int64_t(y));
  const int64_t sx1 = std::min<int64_t>(h->Width, int64_t(dst.Width()) - x);
  const int64_t sy1 = std::min<int64_t>(h->Height, int64_t(dst.Height()) - y);
  if (sx1 <= sx0 || sy1 <= sy0) return;
  const TPNGTransparencyMode mode = TransparencyMode();
  const int bpp = h->BitsPerPixel();
  const TChunktRNS* trns = Find<TChunktRNS>();

  // Alpha per palette entry (palette pictures) and the colour key in held terms.
  std::array<uint8_t, 256> entryAlpha;
  entryAlpha.fill(255);
  int keyIndex = -1;
  uint8_t keyBgr[3] = {0, 0, 0};
  bool keyed = false;
  if (mode == ptmPartial && h->ColorType == 3 && trns) entryAlpha = trns->PaletteValues;
  if (mode == ptmBit && trns) {
    keyed = true;
    const uint8_t* d = trns->Data.data();
    if (h->ColorType == 0 && trns->DataSize() >= 2) {
      const unsigned v = BE16(d);
      switch (h->BitDepth) {
        case 16:
          keyIndex = int(v >> 8);
          break;
        case 2:
          // 2-bit grey is held as 4-bit indices, so the key is scaled: 2 becomes index 10.
          keyIndex = v <= 3 ? int(v * 5) : -1;
          break;
        default:
          // A key too large for the depth, e.g. 300 at 8 bits, gives -1 and makes nothing
          // transparent.
          keyIndex = v < (1u << h->BitDepth) ? int(v) : -1;
          break;
      }
      // Grey pictures draw through the palette loop, so a zero alpha on the key's entry is enough
      // to skip those pixels.
      if (keyIndex >= 0) entryAlpha[keyIndex] = 0;
    } else if (h->ColorType == 2 && trns->DataSize() >= 6) {
      // The held bytes: the sample (or its high byte) through the gamma table.
      const int k = h->BitDepth == 16 ? 0 : 1;
      // At 8 bits a key with a non-zero high byte can match no sample, so keying is turned off and
      // rows are copied.
      const bool inRange = h->BitDepth == 16 || (d[0] == 0 && d[2] == 0 && d[4] == 0);
      keyBgr[0] = GammaTable[d[4 + k]];
      keyBgr[1] = GammaTable[d[2 + k]];
      keyBgr[2] = GammaTable[d[k]];
      keyed = inRange;
    }
  }

  const size_t count = size_t(sx1 - sx0);
  for (int64_t sy = sy0; sy < sy1; ++sy) {
    const uint8_t* src = h->ImageRow(uint32_t(sy));
    const uint8_t* alpha = h->HasAlpha() ? h->AlphaRow(uint32_t(sy)) + sx0 : nullptr;
    // The destination is written at 3 bytes per pixel, starting at the clipped column.
    uint8_t* d = dst.ScanLine(int(y + sy)) + 3 * (x + sx0);
    if (bpp == 24) {
      const uint8_t* s = src + 3 * sx0;
      if (alpha) {
        for (size_t i = 0; i < count; ++i, s += 3, d += 3) {
          const unsigned a = alpha[i];
          d[0] = Blend(s[0], a, d[0]);
          d[1] = Blend(s[1], a, d[1]);
          d[2] = Blend(s[2], a, d[2]);
        }
      } else if (keyed && mode == ptmBit) {
        for (size_t i = 0; i < count; ++i, s += 3, d += 3)
          if (s[0] != keyBgr[0] || s[1] != keyBgr[1] || s[2] != keyBgr[2]) std::memcpy(d, s, 3);
      } else {
        std::memcpy(d, s, 3 * count);
      }
      continue;
    }
    const uint8_t* table = h->ColorTable.data();
    for (size_t i = 0; i < count; ++i, d += 3) {
      const unsigned index = HeldIndex(src, bpp, uint32_t(sx0 + int64_t(i)));
      const uint8_t* c = table + 4 * index;
      // An alpha row, when present, takes precedence over the palette or key alpha.
      const unsigned a = alpha ? alpha[i] : entryAlpha[index];
      // Fully opaque pixels are copied, fully transparent ones leave the canvas untouched, and
      // everything in between is blended.
      if (a == 255) {
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
      } else if (a != 0) {
        d[0] = Blend(c[0], a, d[0]);
        d[1] = Blend(c[1], a, d[1]);
        d[2] = Blend(c[2], a, d[2]);
      }
    }
  }
}

void TPNGObject::AssignTo(TBitmap& dest) {
  TChunkIHDR* h = Header();
  // Pictures with any transparency go through the base class.
  if (!h || TransparencyMode() != ptmNone) {
    TGraphic::AssignTo(dest);
    return;
  }
  // Every pixel is opaque. A 24-bit holder is handed over whole, and the picture is left empty
  // rather than holding a header without pixels.
  if (h->TakeBitmap(dest)) {
    ClearChunks();
    return;
  }
  // Palette holders are expanded through Draw; since every pixel is opaque, the blank bitmap's
  // background never shows.
  TBitmap result(int(h->Width), int(h->Height));
  Draw(result.Canvas(), 0, 0);
  dest.Swap(result);
}

TColor TPNGObject::GetPixel(int x, int y) const {
  TChunkIHDR* h = Header();
  if (!h || x < 0 || y < 0 || uint32_t(x) >= h->Width || uint32_t(y) >= h->Height) return 0;
  const uint8_t* row = h->ImageRow(uint32_t(y));
  if (h->BitsPerPixel() == 24) {
    const uint8_t* p = row + 3 * size_t(x);
    // Held bytes are blue, green, red, so red goes to the low byte of the TColor.
    return TColor(p[2]) | TColor(p[1]) << 8 | TColor(p[0]) << 16;
  }
  const unsigned index = HeldIndex(row, h->BitsPerPixel(), uint32_t(x));
  if (h->ColorType == 3) {
    auto* plte = Find<TChunkPLTE>();
    // A palette index beyond the entries PLTE defines throws; grey pictures are not checked.
    if (!plte || int(index) >= plte->Count) throw EPngError(EPNGUnknownPalEntryText);
  }
  const uint8_t* c = h->ColorTable.data() + 4 * index;
  return TColor(c[2]) | TColor(c[1]) << 8 | TColor(c[0]) << 16;
}

void TPNGObject::SetPixel(int x, int y, TColor color) {
  TChunkIHDR* h = Header();
  if (!h || x < 0 || y < 0 || uint32_t(x) >= h->Width || uint32_t(y) >= h->Height) return;
  uint8_t* row = h->ImageRow(uint32_t(y));
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const int bpp = h->BitsPerPixel();
  if (bpp == 24) {
    uint8_t* p = row + 3 * size_t(x);
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
    return;
  }
  // The nearest entry of the palette (a palette picture's PLTE may use fewer entries than its
  // depth can index; the rest of the table is no colour of the picture).
  int entries = 1 << bpp;
  if (h->ColorType == 3)
    if (auto* plte = Find<TChunkPLTE>()) entries = std::clamp(plte->Count, 1, entries);
  // Picks by squared RGB distance, and the strict comparison keeps the first entry on ties.
  int best = 0, bestDistance = INT32_MAX;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* c = h->ColorTable.data() + 4 * i;
    const int d = (c[0] - b) * (c[0] - b) + (c[1] - g) * (c[1] - g) + (c[2] - r) * (c[2] - r);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const unsigned ux = uint32_t(x);
  // Writes the index with the same packing HeldIndex reads, masking out only that pixel's bits.
  switch (bpp) {
    case 8:
      row[ux] = uint8_t(best);
      break;
    case 4: {
      const int shift = (ux & 1) ? 0 : 4;
      row[ux >> 1] = uint8_t((row[ux >> 1] & ~(15 << shift)) | best << shift);
      break;
    }
    default: {
      const int shift = 7 - int(ux & 7);
      row[ux >> 3] = uint8_t((row[ux >> 3] & ~(1 << shift)) | best << shift);
      break;
    }
  }
}

void RegisterPngFormat() {
  // Each use of the factory builds a fresh, empty TPNGObject.
  TPicture::RegisterFileFormat("png", "Portable Network Graphics",
                               [] { return std::unique_ptr<TGraphic>(new TPNGObject); });
}
