/*
 * Draws a landscape, shrinks it to thumbnail size in two resize steps, and applies each
 * kStockThumbnails entry to a copy by matching family and caption strings. The results are written
 * as plain JPEG files. Effects that read pictures get them through a loader that TLoaderScope
 * installs for one call and removes afterwards. The loader maps "source/..." names onto packed
 * files under the output folder, so those .ssl files must exist first. Load failures throw
 * Exception, and a caption with no matching branch returns the source unchanged.
 */
#include "resources/StockThumbnails.h"

#include <algorithm>
#include <cmath>

#include "formats/Ucompress.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/Random.h"
#include "platform/SysUtils.h"
#include "resources/Noise.h"

// Captions serve both as file names and as keys in StockThumbnail's branches, so a renamed entry
// needs a matching branch there.
const std::array<TStockThumbnail, 32> kStockThumbnails = {{
    {"color effects", "Color filter"},
    {"color effects", "Negative reversal film"},
    {"color effects", "Olive"},
    {"color effects", "Grayscale"},
    {"color effects", "Duotone"},
    {"color effects", "Cold gradient"},
    {"color effects", "Ghost green"},
    {"color effects", "Negative"},
    {"color effects", "Revive color"},
    {"color effects", "Tranish color"},
    {"art effects", "Dream studio"},
    {"art effects", "Soft light"},
    {"art effects", "Art blur"},
    {"art effects", "Crystal"},
    {"art effects", "Sketch"},
    {"art effects", "Color pencil"},
    {"art effects", "Printmaking"},
    {"art effects", "Notepaper"},
    {"art effects", "Poster"},
    {"art effects", "Emboss"},
    {"art effects", "Lomo"},
    {"art effects", "Lomo plus"},
    {"art effects", "Texture"},
    {"art effects", "Add noise"},
    {"deform effects", "Mirror right"},
    {"deform effects", "Mirror left"},
    {"deform effects", "Mirror down"},
    {"deform effects", "Mirror up"},
    {"deform effects", "Merge 1"},
    {"deform effects", "Merge 2"},
    {"deform effects", "Merge 3"},
    {"deform effects", "Layout"},
}};

namespace {

using namespace ResNoise;

// Channels are floats on the 0 to 255 scale and are clamped only when written.
struct TRgb {
  float r, g, b;
};

// t = 0 gives a and t = 1 gives b. t is not clamped.
inline TRgb Mix(const TRgb& a, const TRgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline uint8_t Byte(float v) {
  // Rounds to the nearest value and clamps, so 254.6 becomes 255 and −3 becomes 0.
  return static_cast<uint8_t>(std::lrint(std::clamp(v, 0.0f, 255.0f)));
}

// Reads a packed picture; false when it is missing or does not decode.
bool LoadPackedPicture(const std::string& path, TBitmap& bmp) {
  if (!FileExists(path)) return false;
  TMemoryStream s;
  Ucompress::LoadPackedResource(path, s);
  // An empty stream after unpacking counts as a failure.
  if (s.Size() == 0) return false;
  try {
    DecodeJPEG(s.Memory(), static_cast<size_t>(s.Size()), bmp);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

TBitmap Resource(const std::string& folder, const std::string& relative) {
  TBitmap b;
  if (!LoadPackedPicture(FindResourceFile(folder, relative), b))
    throw Exception("cannot load the resource " + folder + relative);
  return b;
}

// The recipes name their resources "source/..."; here they come from the folder being written.
class TLoaderScope {
 public:
  explicit TLoaderScope(const std::string& folder) {
    // folder is captured by value, so the loader keeps its own copy. The name is normalised step
    // by step: "\source\lomo.ssl" becomes "/source/lomo.ssl", then "source/lomo.ssl", and the
    // case-insensitive prefix check leaves "lomo.ssl".
    UnitSpecialEffect::SetResourceLoader([folder](const std::string& name, TBitmap& bmp) {
      std::string rel = name;
      for (char& c : rel)
        if (c == '\\') c = '/';
      while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
      if (LowerCase(rel.substr(0, 7)) == "source/") rel.erase(0, 7);
      return LoadPackedPicture(FindResourceFile(folder, rel), bmp);
    });
  }
  // Clearing the loader on exit stops later effect calls from reading this folder. Copying is
  // deleted, so exactly one object clears it.
  ~TLoaderScope() { UnitSpecialEffect::SetResourceLoader(nullptr); }
  TLoaderScope(const TLoaderScope&) = delete;
  TLoaderScope& operator=(const TLoaderScope&) = delete;
};

// Turns a false return from an effect that loads its own pictures into an exception.
void Require(bool loaded, const char* what) {
  if (!loaded) throw Exception(std::string("cannot load the resources of ") + what);
}

}  // namespace

TBitmap SceneryPicture(int Width, int Height) {
  const int w = Width, h = Height;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  // Each field is computed once at full size. The two ridge fields have one row and are read by x
  // alone.
  const TField clouds = Fractal(w, h, W * 0.25f, 5, 31);
  const TField grass = Fractal(w, h, W * 0.02f, 3, 32);
  // Ripple cells are wide and flat. At the 944 x 704 source, they are 75.5 pixels across and 3.3
  // pixels high, and the + 0.5 keeps small heights from making the cells vanish.
  const TField ripples = ValueNoise(w, h, W * 0.08f, H * 0.004f + 0.5f, 33);
  const TField farRidge = Fractal(w, 1, W * 0.22f, 5, 34);
  const TField rockGrain = Fractal(w, h, W * 0.05f, 4, 37);
  const TField nearRidge = Fractal(w, 1, W * 0.4f, 3, 35);
  const float horizon = 0.56f * H;
  const TRgb skyTop{52, 104, 196}, skyLow{196, 222, 244}, cloud{250, 250, 252};
  const TRgb rock{104, 118, 150}, snow{242, 244, 250}, meadow{92, 160, 58}, meadowDark{40, 96, 34};
  const TRgb water{36, 84, 140}, pine{22, 64, 38}, trunk{80, 52, 30};
  const float sunX = 0.8f * W, sunY = 0.18f * H, sunR = 0.05f * H;
  // The lake: an ellipse in the lower left.
  const float lakeX = 0.3f * W, lakeY = 0.8f * H, lakeA = 0.26f * W, lakeB = 0.1f * H;
  // The house on the hill, right of the middle.
  const float houseX0 = 0.6f * W, houseX1 = 0.72f * W, houseY1 = 0.74f * H, houseY0 = 0.66f * H;
  const float roofTop = 0.58f * H;
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      // With ridge values in −1..1, the far ridge lies between 0.28H and 0.04H above the horizon.
      const float ridgeFar = horizon - H * (0.16f + 0.12f * farRidge.At(x, 0));
      // The near ridge rises towards the right. Without noise it is at 0.62H at the left edge and
      // 0.54H at the right edge. Where it lies above the horizon, the distant-meadow branch is
      // skipped.
      const float ridgeNear = 0.62f * H - H * 0.04f * nearRidge.At(x, 0) - 0.08f * H * fx / W;
      TRgb c;
      if (fy < ridgeFar) {
        // Sky, lighter towards the horizon, with clouds and the sun's glow.
        c = Mix(skyTop, skyLow, std::pow(fy / horizon, 1.3f));
        const float dx = fx - sunX, dy = fy - sunY, d = std::sqrt(dx * dx + dy * dy);
        // The glow fades exponentially. At 2.5 sun radii from the centre it is 0.7/e, about 0.26.
        const float glow = std::exp(-d / (sunR * 2.5f)) * 0.7f;
        c = Mix(c, TRgb{255, 236, 170}, std::min(glow, 1.0f));
        if (d < sunR) c = TRgb{255, 246, 210};
        // Clouds thin towards the horizon, where cover falls to 0.4 of its value.
        const float cover = SmoothStep(0.15f, 0.7f, clouds.At(x, y)) * (1 - fy / horizon * 0.6f);
        c = Mix(c, cloud, cover * 0.9f);
      } else if (fy < horizon) {
        // Mountains, snow on the heights, shaded by the slope of the ridge.
        const float height = (horizon - fy) / (0.3f * H);
        // Rock with its own grain, darker low down where the slopes are steep.
        c = Mix(rock, TRgb{64, 76, 104},
                std::clamp(0.45f + 0.5f * rockGrain.At(x, y) - 0.3f * height, 0.0f, 1.0f));
        c = Mix(c, snow, SmoothStep(0.45f, 0.6f, height + 0.08f * grass.At(x, y)));
        c = Mix(c, skyLow, 0.25f);  // haze
      } else if (fy < ridgeNear) {
        // The + 1 avoids a zero divisor when the near ridge meets the horizon.
        c = Mix(TRgb{120, 150, 110}, meadow, (fy - horizon) / (ridgeNear - horizon + 1));
      } else {
        // Meadow, darker and more textured nearer the viewer, with scattered flowers.
        const float near = (fy - ridgeNear) / (H - ridgeNear + 1);
        c = Mix(meadow, meadowDark, near * 0.7f + 0.25f * grass.At(x, y));
        // Hashing x/3 and y/3 makes each flower a 3 x 3 block. About 4 blocks in 256 flower, and
        // bit 8 picks yellow or red.
        const uint32_t hsh = Hash(x / 3, y / 3, 36);
        if (near > 0.3f && (hsh & 255) < 4)
          c = (hsh & 256) ? TRgb{250, 214, 40} : TRgb{236, 80, 60};
      }
      // The lake mirrors the sky, with ripples.
      const float ex = (fx - lakeX) / lakeA, ey = (fy - lakeY) / lakeB;
      // The lake is tested after the ground and is drawn only below the near ridge.
      if (ex * ex + ey * ey < 1 && fy > ridgeNear) {
        // The far side of the lake (ey near −1) reflects more sky than the near side.
        c = Mix(water, skyLow, 0.35f + 0.25f * ripples.At(x, y) - 0.3f * ey);
      }
      // The house: red walls, a window, a dark roof.
      const float roofHalf = (houseX1 - houseX0) * 0.6f;
      const float roofCentre = (houseX0 + houseX1) / 2;
      if (fx >= houseX0 && fx < houseX1 && fy >= houseY0 && fy < houseY1) {
        c = TRgb{196, 40, 32};
        const float wx = (fx - houseX0) / (houseX1 - houseX0),
                    wy = (fy - houseY0) / (houseY1 - houseY0);
        if (wx > 0.2f && wx < 0.42f && wy > 0.25f && wy < 0.6f) c = TRgb{250, 236, 160};
        // The door sits in the lower right of the wall.
        if (wx > 0.6f && wx < 0.8f && wy > 0.4f) c = TRgb{90, 50, 30};
      } else if (fy >= roofTop && fy < houseY0 &&
                 std::fabs(fx - roofCentre) < roofHalf * (fy - roofTop) / (houseY0 - roofTop)) {
        c = TRgb{70, 48, 44};
      }
      // Conifers: a few on the hill, tall ones at the left edge.
      for (int t = 0; t < 7; ++t) {
        // Trees 0 to 3 stand from 0.04W to 0.265W. Trees 4 to 6 are shifted by 0.55W, to 0.89W,
        // 0.965W and 1.04W.
        const float tx = W * (0.04f + 0.075f * t + (t > 3 ? 0.55f : 0));
        // The ones on the left stand on the lake's far shore.
        const float base = H * (t > 3 ? 0.67f + 0.035f * (t % 3) : 0.69f + 0.012f * (t % 3));
        const float tall = H * (0.2f - 0.02f * (t % 3));
        const float top = base - tall;
        if (fy >= top && fy < base) {
          // tall cancels out, so the half-width grows 0.28 pixels per row below the tip.
          const float half = (fy - top) / tall * tall * 0.28f;
          if (std::fabs(fx - tx) < half) {
            // The left half of each tree is lighter.
            c = Mix(pine, TRgb{40, 96, 50}, fx < tx ? 0.5f : 0.0f);
          }
        } else if (fy >= base && fy < base + tall * 0.12f && std::fabs(fx - tx) < tall * 0.03f) {
          c = trunk;
        }
      }
      // Pixel bytes are stored in blue, green, red order.
      row[3 * x] = Byte(c.b);
      row[3 * x + 1] = Byte(c.g);
      row[3 * x + 2] = Byte(c.r);
    }
  }
  return b;
}

TBitmap StockThumbnailSource() {
  // The scene is drawn at 8 times thumbnail size and reduced to 4 times, then to 1 times.
  const TBitmap scene = SceneryPicture(8 * kStockThumbWidth, 8 * kStockThumbHeight);
  // Down in two steps, as a display copy is made from the photo and the thumbnail from it.
  TBitmap view(4 * kStockThumbWidth, 4 * kStockThumbHeight);
  UnitPhotoFunction::ResizeBitmap(view, scene);
  TBitmap thumb(kStockThumbWidth, kStockThumbHeight);
  UnitPhotoFunction::ResizeBitmap(thumb, view);
  return thumb;
}

TBitmap StockThumbnail(int Index, const TBitmap& Source, const std::string& resourceFolder) {
  namespace SE = UnitSpecialEffect;
  namespace PF = UnitPhotoFunction;
  // The loader is installed for this call only.
  TLoaderScope loader(resourceFolder);
  TBitmap t(Source);
  // at throws std::out_of_range for an Index outside 0..31.
  const std::string caption = kStockThumbnails.at(Index).Caption;
  const std::string family = kStockThumbnails.at(Index).Folder;
  if (family == "color effects") {
    if (caption == "Color filter") {
      SE::ColorFilter(t, 3);
      PF::BlendBitmaps(t, Source, 153);
    } else if (caption == "Negative reversal film") {
      SE::NegativeReversalFilm(t);
    } else if (caption == "Olive") {
      SE::Olive(t);
    } else if (caption == "Grayscale") {
      tovFX::GrayScale(t);
    } else if (caption == "Duotone") {
      SE::Duotone(t, 0x8CE8FB, 50);
    } else if (caption == "Cold gradient") {
      TBitmap gradient = Resource(resourceFolder, "gradientcool.ssl");
      SE::ColdGradient(t, gradient);
    } else if (caption == "Ghost green") {
      SE::GhostGreen(t);
    } else if (caption == "Negative") {
      tovFX::Invert(t);
    } else if (caption == "Revive color") {
      SE::ReviveColor(t);
    } else if (caption == "Tranish color") {
      SE::TarnishColor(t);
    }
  } else if (family == "art effects") {
    if (caption == "Dream studio") {
      SE::DreamStudio(t, 3);
    } else if (caption == "Soft light") {
      SE::SoftLight(t);
      PF::BlendBitmaps(t, Source, 153);
    } else if (caption == "Art blur") {
      SE::ArtBlur(t);
    } else if (caption == "Crystal") {
      SE::Crystal(t);
    } else if (caption == "Sketch") {
      SE::Sketch(t);
    } else if (caption == "Color pencil") {
      SE::ColorPencil(t);
    } else if (caption == "Printmaking") {
      SE::Printmaking(t, 128);
    } else if (caption == "Notepaper") {
      Require(SE::NotePaper(t), "Notepaper");
    } else if (caption == "Poster") {
      SE::Poster(t);
    } else if (caption == "Emboss") {
      tovFX::Emboss(t);
    } else if (caption == "Lomo") {
      TBitmap mask = Resource(resourceFolder, "lomo.ssl");
      SE::Lomo(t, mask, 100, 100);
    } else if (caption == "Lomo plus") {
      TBitmap mask = Resource(resourceFolder, "maskyunying.ssl");
      SE::LomoPlus(t, mask, 0x00FFFF, 100, 100);
    } else if (caption == "Texture") {
      SE::TextureOverlay(t, Resource(resourceFolder, "texture/canvas A.ssl"));
    } else if (caption == "Add noise") {
      // Reseeding right before the noise makes the grain identical on every run.
      System::SetRandSeed(0x5EED);  // the same grain in every build
      tovFX::AddColorNoise(t, 100);
    }
  } else {
    if (caption == "Mirror right") {
      tovFX::MirrorRight(t);
    } else if (caption == "Mirror left") {
      // Left mirroring is done by flipping first and then mirroring right. Up mirroring uses the
      // same approach with a vertical flip.
      PF::FlipHorizontal(t);
      tovFX::MirrorRight(t);
    } else if (caption == "Mirror down") {
      tovFX::MirrorDown(t);
    } else if (caption == "Mirror up") {
      PF::FlipVertical(t);
      tovFX::MirrorDown(t);
    } else if (caption == "Merge 1") {
      Require(SE::MirrorMerge(t, 1), "Merge 1");
    } else if (caption == "Merge 2") {
      Require(SE::MirrorMerge(t, 2), "Merge 2");
    } else if (caption == "Merge 3") {
      Require(SE::MirrorMerge(t, 3), "Merge 3");
    } else if (caption == "Layout") {
      tovFX::Tile(Source, t, 2);
    }
  }
  return t;
}

void GenerateStockThumbnails(const std::string& folder) {
  // The source is drawn once and shared by all entries.
  const TBitmap source = StockThumbnailSource();
  for (size_t i = 0; i < kStockThumbnails.size(); ++i) {
    const TBitmap t = StockThumbnail(static_cast<int>(i), source, folder);
    const std::string dir = folder + "thumbnail/" + kStockThumbnails[i].Folder + "/";
    // Each family gets its own subfolder.
    if (!ForceDirectories(dir)) throw EFileError("cannot create " + dir);
    TMemoryStream jpeg;
    EncodeJPEG(t, TJPEGImage::kDefaultQuality, jpeg);
    // Thumbnails are written as plain .jpg files, not packed.
    WriteFileAtomic(dir + kStockThumbnails[i].Caption + ".jpg", jpeg.Memory(),
                    static_cast<size_t>(jpeg.Size()));
  }
}
