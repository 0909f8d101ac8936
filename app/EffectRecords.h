// One record per effect: everything a window, a command or the preview panel needs to know about
// an effect lives in its record (captions, the window it opens in or that it applies at once, the
// operation, how its slider maps to strength or to the effect's own parameter, and the panel's
// live picture). The main window runs an effect by its record (TFormMain::RunEffect): its menu
// commands and the preview panel both go there. Adding an effect means adding one enumerator and
// one record. No window here: the records know the windows only by TEffectWindow.
//
// How a settings window uses a record (the level window is the worked example):
//
//   const TEffectRecord& e = EffectRecord(TEffect::Olive);
//   // Opening: BackupBmp := ViewBmp, then
//   MakeBlendPartner(e, BackupBmp);            // gray for the effects that blend with gray
//   e.Operation(ViewBmp, settings);            // the full-strength preview ...
//   EffectBmp.Assign(ViewBmp);                 // ... kept for the slider
//   if (e.Slider == TSliderKind::Strength && e.DefaultLevel != 100)
//     PreviewAt(e, ViewBmp, EffectBmp, BackupBmp, e.DefaultLevel);
//   // Slider moved to v:
//   PreviewAt(e, ViewBmp, EffectBmp, BackupBmp, v);
//   // OK (inside TToolForm::ApplyToFullBmp):
//   ApplyEffectAt(e, FullBmp, v, settings);    // on a copy, swapped in when it succeeded
//
// A window with choices (a swatch, a radio button, a texture) passes them in TEffectSettings,
// starting from the record's Defaults; the same settings go to the preview and to OK, so OK
// applies what the preview showed.
#pragma once

#include "platform/Graphics.h"

// Every effect, in the preview panel's order within each family; the ones the panel does not
// show come last.
enum class TEffect : int {
  // Colour family.
  ColorFilter,
  NegativeReversalFilm,
  Olive,
  Grayscale,
  Duotone,
  ColdGradient,
  GhostGreen,
  Negative,
  ReviveColor,
  TarnishColor,
  // Art family.
  DreamStudio,
  SoftLight,
  ArtBlur,
  Crystal,
  Sketch,
  ColorPencil,
  Printmaking,
  NotePaper,
  Poster,
  Emboss,
  Lomo,
  LomoPlus,
  Texture,
  AddNoise,
  // Deform family.
  MirrorRight,
  MirrorLeft,
  MirrorDown,
  MirrorUp,
  Merge1,
  Merge2,
  Merge3,
  Layout,
  // Adjust menu only.
  AutoAdjust,
  Count
};

// The preview panel's families; None: the panel does not show the effect.
enum class TEffectFamily { None, Color, Art, Deform };

// Where running the effect leads.
enum class TEffectWindow {
  Instant,      // applied at once, one undo step
  Level,        // the level window's strength or amount slider
  ColorLevel,   // the colour window: swatches and a strength slider
  Grayscale,    // the grayscale window's variants
  Sketch,       // the sketch window's variants and colours
  Printmaking,  // the printmaking window's variants
  Lomo,         // the lomo window: size and transparency sliders, a mask
  Texture,      // the texture window: a texture list and a strength slider
};

// What the window's slider does.
enum class TSliderKind {
  None,       // no slider
  Strength,   // 0..100: the full-strength result blended over the unchanged picture
  Parameter,  // drives the effect's own parameter through the record's Tune
};

// What a strength below 100 mixes the result with.
enum class TBlendPartner {
  Unchanged,  // the picture as it was
  Gray,       // its fast gray copy
};

// The choices of a settings window. Each record says what its operation reads.
struct TEffectSettings {
  int Param = 0;       // variant, mode or colour (the window's EffectParam)
  int Param2 = 0;      // a second value (EffectParam2: the duotone contrast, the sketch colour)
  int Size = 100;      // lomo: the vignette's size
  int Strength = 100;  // lomo: the vignette's strength
  // The packed picture the operation loads, relative to the program folder ("source/lomo.ssl");
  // it must stay valid while the operation runs.
  const char* Resource = nullptr;
  // A picture the window has loaded already (the lomo mask as fitted to the display copy); when
  // set, the operation uses a copy of it instead of loading Resource.
  const TBitmap* Picture = nullptr;
};

struct TEffectRecord {
  TEffect Effect;
  const char* Caption;       // the window's caption
  const char* PanelCaption;  // the caption under the panel picture, also its stock picture's name
  TEffectFamily Family;
  TEffectWindow Window;

  TSliderKind Slider;
  int Minimum, Maximum;  // the slider's range
  int DefaultLevel;      // the slider's start, and what Default restores
  TBlendPartner Partner;
  TEffectSettings Defaults;  // the settings the window opens with

  // The effect at full strength (or at its default parameter) on Bmp, in place. Returns false
  // when it could not run and has told the user why (a resource missing); may throw as well.
  bool (*Operation)(TBitmap& Bmp, const TEffectSettings& Settings);
  // Parameter sliders: Dst becomes the effect at Value. Dst holds Operation's result on entry
  // when TuneNeedsResult, and anything otherwise; Source is the unchanged picture.
  void (*Tune)(TBitmap& Dst, const TBitmap& Source, int Value);
  bool TuneNeedsResult;
  // The preview is made on the full-size picture and shown fitted (noise, whose grain a reduced
  // copy would hide).
  bool FullSizePreview;

  // The panel's live picture: T is a fresh copy of the thumbnail, Aux a work bitmap.
  void (*PanelPreview)(TBitmap& T, TBitmap& Aux);
};

const TEffectRecord& EffectRecord(TEffect Effect);
// The effects of a family in panel order.
int FamilySize(TEffectFamily Family);
const TEffectRecord& FamilyEntry(TEffectFamily Family, int Index);

// Turns the unchanged copy into what the strength blends with (gray for Partner Gray).
void MakeBlendPartner(const TEffectRecord& Effect, TBitmap& Unchanged);
// The preview at slider value Value into View, from Result (the full-strength result) and Backup
// (the unchanged copy, made the blend partner by MakeBlendPartner).
void PreviewAt(const TEffectRecord& Effect, TBitmap& View, const TBitmap& Result,
               const TBitmap& Backup, int Value);
// The effect at slider value Value applied to Bmp, as the preview showed it. The work is done on
// a copy that replaces Bmp only when it succeeded; false (Bmp untouched) when the operation could
// not run.
bool ApplyEffectAt(const TEffectRecord& Effect, TBitmap& Bmp, int Value,
                   const TEffectSettings& Settings);
