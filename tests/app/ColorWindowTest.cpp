// The colour window in its three modes (colour filter, duotone, dream studio) end to end: opening,
// swatches, the strength slider, Default, OK with one undo step, Cancel and the close box.

#include "app/tools/UnitColorLevel.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatPanelUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "tests/app/AppFixture.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

using ColorWindowTest = ToolWindowFixture;

// The effect of a mode with a swatch's parameters, at full strength.
using TModeEffect = void (*)(TBitmap&, int Param, int Param2);

struct ModeCase {
  const char* item;
  const char* caption;
  TEffect mode;
  int level;  // where the slider starts, and where every swatch puts it back
  TFlatPanel* TFormColorLevel::*panel;
  TModeEffect effect;
  int param, param2;                       // what the window opens with
  bool grayPartner;                        // the strength mixes with the gray picture
  TColorSwatch* TFormColorLevel::*swatch;  // another swatch ...
  int swatchParam, swatchParam2;           // ... and what it applies
};

const ModeCase kModes[] = {
    {"Colorfilter1", "Color filter", TEffect::ColorFilter, 60, &TFormColorLevel::PanelColorfilter,
     [](TBitmap& b, int p, int) { SE::ColorFilter(b, p); }, 3, 0, false, &TFormColorLevel::Label1,
     1, 0},
    {"Duotone1", "Duotone", TEffect::Duotone, 100, &TFormColorLevel::PanelDuotone,
     [](TBitmap& b, int p, int p2) { SE::Duotone(b, p, p2); }, 0x8CE8FB, 50, true,
     &TFormColorLevel::Labelb1, 0x72FBCC, 200},
    {"Studio1", "Dream studio", TEffect::DreamStudio, 70, &TFormColorLevel::PanelStudio,
     [](TBitmap& b, int p, int) { SE::DreamStudio(b, p); }, 1, 0, false, &TFormColorLevel::LabelC3,
     3, 0},
};

// The picture the strength mixes with.
TBitmap Partner(const TBitmap& b, bool gray) {
  TBitmap p = b;
  if (gray) PF::GrayScaleFast(p);
  return p;
}

// The mode's effect with the parameters on Source, blended at strength with its partner.
TBitmap Expected(const ModeCase& c, const TBitmap& Source, int param, int param2, int strength) {
  TBitmap r = Source;
  c.effect(r, param, param2);
  if (PF::StrengthToAlpha(strength) != 255)
    PF::BlendBitmaps(r, Partner(Source, c.grayPartner), PF::StrengthToAlpha(strength));
  return r;
}

TEST_F(ColorWindowTest, EachModeOpensOnItsSwatchPreviewsAndAppliesWhatItShowed) {
  OpenLarge();
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.item);
    Trigger(c.item);
    ASSERT_NE(FormColorLevel, nullptr);
    TFormColorLevel& w = *FormColorLevel;
    ExpectOpen(&w);
    EXPECT_EQ(w.windowTitle(), c.caption);
    EXPECT_EQ(EffectCode, c.mode);
    EXPECT_EQ(w.TrackBar1->Value(), c.level);
    EXPECT_EQ(w.TrackBar1->width(), 260);
    // Only the mode's row of swatches shows, at (30, 65).
    for (TFlatPanel* p : {w.PanelColorfilter, w.PanelDuotone, w.PanelStudio})
      EXPECT_EQ(p->isVisible(), p == w.*c.panel);
    EXPECT_EQ((w.*c.panel)->pos(), QPoint(30, 65));
    EXPECT_TRUE(ViewBmp.SamePixels(Expected(c, viewBefore_, c.param, c.param2, c.level)));

    // A swatch recomputes the effect and starts the slider again at the mode's level.
    MoveSlider(w.TrackBar1, 20);
    ClickOn(w.*c.swatch);
    EXPECT_TRUE((w.*c.swatch)->Selected());
    EXPECT_EQ(w.TrackBar1->Value(), c.level);
    EXPECT_TRUE(
        ViewBmp.SamePixels(Expected(c, viewBefore_, c.swatchParam, c.swatchParam2, c.level)));
    MoveSlider(w.TrackBar1, 30);
    MoveSlider(w.TrackBar1, 90);
    EXPECT_TRUE(ViewBmp.SamePixels(Expected(c, viewBefore_, c.swatchParam, c.swatchParam2, 90)));
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));

    Click(w.QorvShadowButton2);
    ExpectClosed(&w);
    ExpectAppliedThenUndo(Expected(c, fullBefore_, c.swatchParam, c.swatchParam2, 90));
  }
}

TEST_F(ColorWindowTest, DefaultReturnsToTheOpeningPreview) {
  OpenLarge();
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.item);
    Trigger(c.item);
    TFormColorLevel& w = *FormColorLevel;
    const TBitmap opening = ViewBmp;
    ClickOn(w.*c.swatch);
    MoveSlider(w.TrackBar1, 10);
    Click(w.QorvShadowButton1);
    EXPECT_EQ(w.TrackBar1->Value(), c.level);
    EXPECT_TRUE(ViewBmp.SamePixels(opening));
    Click(w.QorvShadowButton3);
    ExpectClosed(&w);
    ExpectUnchanged();
  }
}

TEST_F(ColorWindowTest, CancelAndCloseBoxChangeNothing) {
  OpenLarge();
  for (const ModeCase& c : kModes)
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(std::string(c.item) + (way == 0 ? " Cancel" : " close box"));
      Trigger(c.item);
      TFormColorLevel& w = *FormColorLevel;
      ClickOn(w.*c.swatch);
      MoveSlider(w.TrackBar1, 40);
      if (way == 0)
        Click(w.QorvShadowButton3);
      else
        w.close();
      QApplication::processEvents();
      ExpectClosed(&w);
      ExpectUnchanged();
    }
}

TEST_F(ColorWindowTest, SwatchesApplyTheirOwnParameters) {
  OpenLarge();
  // The last two filter swatches burn with another colour than they show.
  Trigger("Colorfilter1");
  TFormColorLevel& w = *FormColorLevel;
  EXPECT_EQ(w.Label5->Color(), 0x4080FFu);
  const ModeCase& filter = kModes[0];
  struct {
    TColorSwatch* TFormColorLevel::*swatch;
    int param;
  } filters[] = {{&TFormColorLevel::Label2, 2},
                 {&TFormColorLevel::Lebel3, 3},
                 {&TFormColorLevel::Label4, 4},
                 {&TFormColorLevel::Label5, 0x6FC8FB},
                 {&TFormColorLevel::Label6, 0x45D999}};
  for (const auto& f : filters) {
    ClickOn(w.*f.swatch);
    EXPECT_EQ(EffectParam, f.param);
    EXPECT_TRUE(ViewBmp.SamePixels(Expected(filter, viewBefore_, f.param, 0, 60)));
  }
  Click(w.QorvShadowButton3);

  // Duotone swatches carry a colour and a contrast; at strength 0 the picture turns gray, in the
  // preview and on OK.
  Trigger("Duotone1");
  ClickOn(w.Labelb3);
  EXPECT_EQ(EffectParam, 0xB7E0C1);
  EXPECT_EQ(EffectParam2, 100);
  MoveSlider(w.TrackBar1, 0);
  EXPECT_TRUE(ViewBmp.SamePixels(Partner(viewBefore_, true)));
  Click(w.QorvShadowButton2);
  ExpectClosed(&w);
  ExpectAppliedThenUndo(Partner(fullBefore_, true));

  // Dream studio keeps 70 as the start of every swatch.
  Trigger("Studio1");
  ClickOn(w.LabelC2);
  EXPECT_EQ(w.TrackBar1->Value(), 70);
  EXPECT_TRUE(ViewBmp.SamePixels(Expected(kModes[2], viewBefore_, 2, 0, 70)));
  Click(w.QorvShadowButton3);
  ExpectUnchanged();
}

}  // namespace
