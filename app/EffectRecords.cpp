/*
 * Holds one constant record per effect, in the order of TEffect, checked by two static_asserts,
 * with the lookups and the two functions that apply a record. A record gives the effect's
 * captions, family, settings window, slider kind and range, blend partner and default settings. It
 * also gives its work: Operation on the full picture, an optional Tune for a parameter slider, and
 * PanelPreview for the preview panel's thumbnail. Family entries are found by scanning the table,
 * so each family must stay consecutive and in panel order. PreviewAt and ApplyEffectAt choose
 * their path by the record's slider kind.
 */
#include "app/EffectRecords.h"

#include <array>
#include <stdexcept>

#include "app/Document.h"
#include "app/PictureFiles.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/SysUtils.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

using S = TEffectSettings;
using K = TSliderKind;
using F = TEffectFamily;
using W = TEffectWindow;
using P = TBlendPartner;

void Load(const char* name, TBitmap& Bmp) {
  // A null name throws, which is also what Needed does when the settings carry neither a picture
  // nor a resource name. The name is read relative to AppFolder.
  if (!name) throw std::invalid_argument("the effect needs a picture and none was named");
  SSLtoBMP(AppFolder() + name, Bmp);
}

// The picture an operation needs: the window's own copy when it has one, else the resource.
TBitmap Needed(const S& s) {
  TBitmap b;
  // The window's own picture takes precedence over the resource, and it is copied, so that picture
  // is left untouched.
  if (s.Picture)
    b.Assign(*s.Picture);
  else
    Load(s.Resource, b);
  return b;
}

// The saturation the slider gives tarnish (-200..0 from 0..100) and revive (0..200).
void TarnishTune(TBitmap& Dst, const TBitmap&, int v) {
  PF::Saturation(Dst, Dst, (v - 100) * 2);
}
void ReviveTune(TBitmap& Dst, const TBitmap&, int v) {
  PF::Saturation(Dst, Dst, v * 2);
}
// Noise starts from the unchanged Source at twice the slider value: the start of 50 gives 100, the
// level Noise100 applies as the operation.
void NoiseTune(TBitmap& Dst, const TBitmap& Source, int v) {
  Dst.Assign(Source);
  tovFX::AddColorNoise(Dst, v * 2);
}
// The slider's 1 to 5 is the tile count per side, tiled from the unchanged Source.
void LayoutTune(TBitmap& Dst, const TBitmap& Source, int v) {
  tovFX::Tile(Source, Dst, v);
}

// An operation that always runs: the engine procedure on the picture.
template <void (*Op)(TBitmap&)>
bool Plain(TBitmap& b, const S&) {
  // Plain fits an engine procedure to the Operation signature, ignoring the settings and never
  // failing. PanelPlain fits it to the preview signature and ignores Aux.
  Op(b);
  return true;
}
template <void (*Op)(TBitmap&)>
void PanelPlain(TBitmap& T, TBitmap&) {
  Op(T);
}

bool ColdGradientOp(TBitmap& b, const S&) {
  // The gradient is read from its resource on every application.
  TBitmap gradient;
  Load("source/gradientcool.ssl", gradient);
  SE::ColdGradient(b, gradient);
  return true;
}

void MirrorLeftOp(TBitmap& b) {
  // Mirror left and mirror up are the engine's mirror right and mirror down, run after a flip on
  // the same axis.
  PF::FlipHorizontal(b);
  tovFX::MirrorRight(b);
}
void MirrorUpOp(TBitmap& b) {
  PF::FlipVertical(b);
  tovFX::MirrorDown(b);
}
void LayoutAt2(TBitmap& b) {
  // Tile reads a source and writes a destination, so the picture is copied before it is tiled into
  // itself.
  const TBitmap source(b);
  tovFX::Tile(source, b, 2);
}
void Noise100(TBitmap& b) {
  tovFX::AddColorNoise(b, 100);
}

// The default settings, for records whose operation reads none.
constexpr S kNone{};

// Fields in order: effect, caption, panel caption, family, settings window, slider kind, slider
// minimum, maximum and start, blend partner, default settings, operation, tune, whether the tune
// needs the operation's result, a further flag, and panel preview. Each record's index equals its
// TEffect value, and within a family the order is the panel's, so the first colour record is frame
// 1a.
constexpr TEffectRecord kRecords[] = {
    // ---- Colour family ----
    {TEffect::ColorFilter, "Color filter", "Color filter", F::Color, W::ColorLevel, K::Strength, 0,
     100, 60, P::Unchanged,
     // Param: 1 to 4 a channel mix, any other value a colour.
     S{.Param = 3},
     [](TBitmap& b, const S& s) {
       SE::ColorFilter(b, s.Param);
       return true;
     },
     nullptr, false, false,
     [](TBitmap& T, TBitmap&) {
       SE::ColorFilter(T, 3);
       // The preview blends back toward the panel's thumbnail, reading ThumbSourceBmp directly.
       PF::BlendBitmaps(T, ThumbSourceBmp, 153);
     }},
    {TEffect::NegativeReversalFilm, "Negative reversal film", "Negative reversal film", F::Color,
     W::Level, K::Strength, 0, 100, 100, P::Unchanged, kNone, Plain<SE::NegativeReversalFilm>,
     nullptr, false, false, PanelPlain<SE::NegativeReversalFilm>},
    {TEffect::Olive, "Olive", "Olive", F::Color, W::Level, K::Strength, 0, 100, 100, P::Unchanged,
     kNone, Plain<SE::Olive>, nullptr, false, false, PanelPlain<SE::Olive>},
    {TEffect::Grayscale, "Grayscale", "Grayscale", F::Color, W::Grayscale, K::None, 0, 100, 100,
     P::Unchanged,
     // Param: 1 normal, 2 soft-light, 3 sharp grayscale.
     S{.Param = 1},
     [](TBitmap& b, const S& s) {
       // Any Param other than 2 or 3 gives the normal grayscale.
       if (s.Param == 2)
         SE::GrayscaleSoft(b);
       else if (s.Param == 3)
         SE::GrayscaleTinted(b);
       else
         PF::GrayScaleFast(b);
       return true;
     },
     nullptr, false, false, PanelPlain<tovFX::GrayScale>},
    {TEffect::Duotone, "Duotone", "Duotone", F::Color, W::ColorLevel, K::Strength, 0, 100, 100,
     P::Gray,
     // Param: the colour; Param2: the contrast.
     S{.Param = 0x8CE8FB, .Param2 = 50},
     [](TBitmap& b, const S& s) {
       // Param carries the colour as an int, and the cast turns it back into a TColor.
       SE::Duotone(b, static_cast<TColor>(s.Param), s.Param2);
       return true;
     },
     nullptr, false, false, [](TBitmap& T, TBitmap&) { SE::Duotone(T, 0x8CE8FB, 50); }},
    {TEffect::ColdGradient, "Cold gradient", "Cold gradient", F::Color, W::Level, K::Strength, 0,
     100, 100, P::Unchanged, kNone, ColdGradientOp, nullptr, false, false,
     [](TBitmap& T, TBitmap& Aux) {
       // The preview loads its gradient into Aux, the scratch bitmap that Fill shares across
       // entries.
       Load("source/gradientcool.ssl", Aux);
       SE::ColdGradient(T, Aux);
     }},
    {TEffect::GhostGreen, "Ghost green", "Ghost green", F::Color, W::Level, K::Strength, 0, 100,
     100, P::Unchanged, kNone, Plain<SE::GhostGreen>, nullptr, false, false,
     PanelPlain<SE::GhostGreen>},
    {TEffect::Negative, "Negative", "Negative", F::Color, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, Plain<PF::Invert>, nullptr, false, false, PanelPlain<tovFX::Invert>},
    {TEffect::ReviveColor, "Revive color", "Revive color", F::Color, W::Level, K::Parameter, 0, 100,
     0, P::Unchanged, kNone, Plain<SE::ReviveColor>, ReviveTune, true, false,
     PanelPlain<SE::ReviveColor>},
    {TEffect::TarnishColor, "Tanish color", "Tranish color", F::Color, W::Level, K::Parameter, 0,
     100, 100, P::Unchanged, kNone, Plain<SE::TarnishColor>, TarnishTune, true, false,
     PanelPlain<SE::TarnishColor>},

    // ---- Art family ----
    {TEffect::DreamStudio, "Dream studio", "Dream studio", F::Art, W::ColorLevel, K::Strength, 0,
     100, 70, P::Unchanged,
     // Param: the variant 1, 2 or 3.
     S{.Param = 1},
     [](TBitmap& b, const S& s) {
       SE::DreamStudio(b, s.Param);
       return true;
     },
     nullptr, false, false, [](TBitmap& T, TBitmap&) { SE::DreamStudio(T, 3); }},
    {TEffect::SoftLight, "Soft light", "Soft light", F::Art, W::Level, K::Strength, 0, 100, 60,
     P::Unchanged, kNone, Plain<SE::SoftLight>, nullptr, false, false,
     [](TBitmap& T, TBitmap&) {
       SE::SoftLight(T);
       PF::BlendBitmaps(T, ThumbSourceBmp, 153);
     }},
    {TEffect::ArtBlur, "Art blur", "Art blur", F::Art, W::Level, K::Strength, 0, 100, 100,
     P::Unchanged, kNone, Plain<SE::ArtBlur>, nullptr, false, false, PanelPlain<SE::ArtBlur>},
    {TEffect::Crystal, "Crystal", "Crystal", F::Art, W::Level, K::Strength, 0, 100, 100,
     P::Unchanged, kNone, Plain<SE::Crystal>, nullptr, false, false, PanelPlain<SE::Crystal>},
    {TEffect::Sketch, "Sketch", "Sketch", F::Art, W::Sketch, K::None, 0, 100, 100, P::Unchanged,
     // Param: 1 sketch, 2 colour sketch, 3 colour-background sketch; Param2: the colour.
     S{.Param = 1},
     [](TBitmap& b, const S& s) {
       // Param2 is read only by variants 2 and 3; any other Param draws the plain sketch.
       if (s.Param == 2)
         SE::SketchBurnColor(b, static_cast<TColor>(s.Param2));
       else if (s.Param == 3)
         SE::SketchMultiplyColor(b, static_cast<TColor>(s.Param2));
       else
         SE::Sketch(b);
       return true;
     },
     nullptr, false, false, PanelPlain<SE::Sketch>},
    {TEffect::ColorPencil, "Color pencil", "Color pencil", F::Art, W::Level, K::Strength, 0, 100,
     100, P::Gray, kNone, Plain<SE::ColorPencil>, nullptr, false, false,
     PanelPlain<SE::ColorPencil>},
    {TEffect::Printmaking, "Printmaking", "Printmaking", F::Art, W::Printmaking, K::None, 0, 100,
     100, P::Unchanged,
     // Param: 1 printmaking, 2 printmaking plus.
     S{.Param = 1},
     [](TBitmap& b, const S& s) {
       // Any Param other than 2 gives plain printmaking.
       if (s.Param == 2)
         SE::PrintmakingOverlay(b);
       else
         SE::Printmaking(b, 128);
       return true;
     },
     nullptr, false, false, [](TBitmap& T, TBitmap&) { SE::Printmaking(T, 128); }},
    {TEffect::NotePaper, "Notepaper", "Notepaper", F::Art, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, [](TBitmap& b, const S&) { return SE::NotePaper(b); }, nullptr, false,
     false, [](TBitmap& T, TBitmap&) { SE::NotePaper(T); }},
    {TEffect::Poster, "Poster", "Poster", F::Art, W::Level, K::Strength, 0, 100, 100, P::Gray,
     kNone, Plain<SE::Poster>, nullptr, false, false, PanelPlain<SE::Poster>},
    {TEffect::Emboss, "Emboss", "Emboss", F::Art, W::Instant, K::None, 0, 100, 100, P::Unchanged,
     kNone, Plain<EmbossBounded>, nullptr, false, false, PanelPlain<tovFX::Emboss>},
    {TEffect::Lomo, "Lomo", "Lomo", F::Art, W::Lomo, K::None, 0, 100, 100, P::Unchanged,
     // The window's two sliders set Size and Strength; the mask from Picture or Resource.
     S{.Resource = "source/lomo.ssl"},
     [](TBitmap& b, const S& s) {
       // Needed prefers the window's mask over the resource, so the Lomo window can hand in its
       // own. The panel preview always loads the resource, at size and strength 100.
       TBitmap mask = Needed(s);
       SE::Lomo(b, mask, s.Size, s.Strength);
       return true;
     },
     nullptr, false, false,
     [](TBitmap& T, TBitmap& Aux) {
       Load("source/lomo.ssl", Aux);
       SE::Lomo(T, Aux, 100, 100);
     }},
    {TEffect::LomoPlus, "Lomo plus", "Lomo plus", F::Art, W::Lomo, K::None, 0, 100, 100,
     P::Unchanged,
     // Param: the vignette's colour; otherwise as lomo.
     S{.Param = 0x00FFFF, .Resource = "source/maskyunying.ssl"},
     [](TBitmap& b, const S& s) {
       TBitmap mask = Needed(s);
       SE::LomoPlus(b, mask, static_cast<TColor>(s.Param), s.Size, s.Strength);
       return true;
     },
     nullptr, false, false,
     [](TBitmap& T, TBitmap& Aux) {
       Load("source/maskyunying.ssl", Aux);
       SE::LomoPlus(T, Aux, 0x00FFFF, 100, 100);
     }},
    {TEffect::Texture, "Texture:  Canvas A", "Texture", F::Art, W::Texture, K::Strength, 0, 100,
     100, P::Unchanged,
     // Resource: "source/texture/" + the texture's name + ".ssl".
     S{.Resource = "source/texture/Canvas A.ssl"},
     [](TBitmap& b, const S& s) {
       // The texture comes from the window's picture or from the record's resource, which is
       // Canvas A by default.
       const TBitmap texture = Needed(s);
       SE::TextureOverlay(b, texture);
       return true;
     },
     nullptr, false, false,
     [](TBitmap& T, TBitmap& Aux) {
       Load("source/texture/canvas A.ssl", Aux);
       SE::TextureOverlay(T, Aux);
     }},
    {TEffect::AddNoise, "Add Noise", "Add noise", F::Art, W::Level, K::Parameter, 0, 100, 50,
     P::Unchanged, kNone, Plain<Noise100>, NoiseTune, false, true, PanelPlain<Noise100>},

    // ---- Deform family ----
    {TEffect::MirrorRight, "Mirror right", "Mirror right", F::Deform, W::Instant, K::None, 0, 100,
     100, P::Unchanged, kNone, Plain<tovFX::MirrorRight>, nullptr, false, false,
     PanelPlain<tovFX::MirrorRight>},
    {TEffect::MirrorLeft, "Mirror left", "Mirror left", F::Deform, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, Plain<MirrorLeftOp>, nullptr, false, false, PanelPlain<MirrorLeftOp>},
    {TEffect::MirrorDown, "Mirror down", "Mirror down", F::Deform, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, Plain<tovFX::MirrorDown>, nullptr, false, false,
     PanelPlain<tovFX::MirrorDown>},
    {TEffect::MirrorUp, "Mirror up", "Mirror up", F::Deform, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, Plain<MirrorUpOp>, nullptr, false, false, PanelPlain<MirrorUpOp>},
    {TEffect::Merge1, "Merge 1", "Merge 1", F::Deform, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, [](TBitmap& b, const S&) { return SE::MirrorMerge(b, 1); }, nullptr,
     false, false, [](TBitmap& T, TBitmap&) { SE::MirrorMerge(T, 1); }},
    {TEffect::Merge2, "Merge 2", "Merge 2", F::Deform, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, [](TBitmap& b, const S&) { return SE::MirrorMerge(b, 2); }, nullptr,
     false, false, [](TBitmap& T, TBitmap&) { SE::MirrorMerge(T, 2); }},
    {TEffect::Merge3, "Merge 3", "Merge 3", F::Deform, W::Instant, K::None, 0, 100, 100,
     P::Unchanged, kNone, [](TBitmap& b, const S&) { return SE::MirrorMerge(b, 3); }, nullptr,
     false, false, [](TBitmap& T, TBitmap&) { SE::MirrorMerge(T, 3); }},
    // The slider counts the tiles per side.
    {
        TEffect::Layout, "Layout", "Layout", F::Deform, W::Level, K::Parameter,
        1, 5, 2, P::Unchanged, kNone, Plain<LayoutAt2>, LayoutTune, false, false,
        [](TBitmap& T, TBitmap& Aux) {
          // Aux holds a copy of the thumbnail because Tile needs a source separate from its
          // destination T.
          Aux.Assign(ThumbSourceBmp);
          tovFX::Tile(Aux, T, 2);
        }},

    // ---- Adjust menu ----
    {TEffect::AutoAdjust, "Auto adjust", nullptr, F::None, W::Level, K::Strength, 0, 100, 60,
     P::Unchanged, kNone, Plain<SE::AutoAdjust>, nullptr, false, false, nullptr},
};

// The table's length must equal TEffect::Count and each record must sit at its effect's index, so
// EffectRecord can index without a search.
static_assert(std::size(kRecords) == static_cast<size_t>(TEffect::Count), "one record per effect");

constexpr bool RecordsInOrder() {
  for (size_t i = 0; i < std::size(kRecords); ++i)
    if (static_cast<size_t>(kRecords[i].Effect) != i) return false;
  return true;
}
static_assert(RecordsInOrder(), "the records follow the order of TEffect");

// The first record of each family and their number; the families are consecutive in the table.
struct TFamilySpan {
  int First = 0, Count = 0;
};

// First is the index of the family's first record and Count how many records it has; with the
// families consecutive, these cover the whole run. In this table colour spans 0 to 9, art 10 to 23
// and deform 24 to 31.
TFamilySpan Span(TEffectFamily Family) {
  TFamilySpan s;
  for (size_t i = 0; i < std::size(kRecords); ++i)
    if (kRecords[i].Family == Family) {
      if (s.Count == 0) s.First = static_cast<int>(i);
      ++s.Count;
    }
  return s;
}

}  // namespace

const TEffectRecord& EffectRecord(TEffect Effect) {
  const auto i = static_cast<size_t>(Effect);
  // Any value past the table, TEffect::Count included, throws out_of_range.
  if (i >= std::size(kRecords)) throw std::out_of_range("no such effect");
  return kRecords[i];
}

int FamilySize(TEffectFamily Family) {
  // None counts as empty even though Auto adjust carries it, so that record never reaches the
  // panel.
  return Family == TEffectFamily::None ? 0 : Span(Family).Count;
}

const TEffectRecord& FamilyEntry(TEffectFamily Family, int Index) {
  const TFamilySpan s = Span(Family);
  // FamilyEntry(Art, 0) is kRecords[10], Dream studio. An index outside the family, or the family
  // None, throws.
  if (Family == TEffectFamily::None || Index < 0 || Index >= s.Count)
    throw std::out_of_range("no such panel entry");
  return kRecords[s.First + Index];
}

void MakeBlendPartner(const TEffectRecord& Effect, TBitmap& Unchanged) {
  // Only a strength-slider effect with a grey partner changes the bitmap; every other record
  // leaves it as it is.
  if (Effect.Slider == TSliderKind::Strength && Effect.Partner == TBlendPartner::Gray)
    PF::GrayScaleFast(Unchanged);
}

void PreviewAt(const TEffectRecord& Effect, TBitmap& View, const TBitmap& Result,
               const TBitmap& Backup, int Value) {
  // View is rebuilt from Result and Backup on every call, so moving the slider back and forth
  // loses nothing.
  switch (Effect.Slider) {
    case TSliderKind::Strength:
      // For a strength slider, the effect at full strength is blended toward Backup by Value.
      View.Assign(Result);
      PF::StrengthBlend(View, Backup, Value);
      break;
    case TSliderKind::Parameter:
      // A parameter slider with no Tune leaves View as it was.
      if (!Effect.Tune) break;
      // With TuneNeedsResult the tune works on a copy of Result; otherwise it builds View from
      // Backup.
      if (Effect.TuneNeedsResult) View.Assign(Result);
      Effect.Tune(View, Backup, Value);
      break;
    case TSliderKind::None:
      View.Assign(Result);
      break;
  }
}

bool ApplyEffectAt(const TEffectRecord& Effect, TBitmap& Bmp, int Value,
                   const TEffectSettings& Settings) {
  // The work is done on a copy: a failure half way leaves the picture whole.
  TBitmap result(Bmp);
  switch (Effect.Slider) {
    case TSliderKind::Strength:
      if (!Effect.Operation(result, Settings)) return false;
      // At a strength whose alpha is 255 the result is kept whole. Below it, a grey-partner effect
      // blends toward a grey copy of the original, and the others blend toward the original.
      if (PF::StrengthToAlpha(Value) != 255) {
        if (Effect.Partner == TBlendPartner::Gray) {
          TBitmap partner(Bmp);
          MakeBlendPartner(Effect, partner);
          PF::StrengthBlend(result, partner, Value);
        } else {
          PF::StrengthBlend(result, Bmp, Value);
        }
      }
      break;
    case TSliderKind::Parameter:
      // The operation runs only when there is no tune or the tune needs its result. Layout's tune
      // tiles straight from Bmp, so at 3 the result is a 3 by 3 tiling and Plain<LayoutAt2> never
      // runs. Revive color runs its operation and then saturation 2 * Value on that result.
      if (!Effect.Tune || Effect.TuneNeedsResult)
        if (!Effect.Operation(result, Settings)) return false;
      if (Effect.Tune) Effect.Tune(result, Bmp, Value);
      break;
    case TSliderKind::None:
      // Operations that return the engine's own result, such as Notepaper and the merges, may
      // return false here, leaving Bmp untouched.
      if (!Effect.Operation(result, Settings)) return false;
      break;
  }
  // Bmp takes the result only now, after every step has succeeded.
  Bmp.Swap(result);
  return true;
}
