// The lomo and texture windows end to end: the vignette's "Size" and "Transperancy" sliders, the
// colour row and the custom colour of lomo plus, the texture list and its strength slider; OK
// with one undo step, Cancel and the close box; and a mask or texture that goes missing.

#include <QClipboard>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/tools/UnitLomo.h"
#include "app/tools/UnitTexture.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "tests/app/AppFixture.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

class LomoTextureWindowsTest : public ToolWindowFixture {
 protected:
  TBitmap Resource(const std::string& name) {
    TBitmap b;
    form_->SSLtoBMP(Path(name), b);
    return b;
  }
  // The mask fitted to a picture of Bmp's size, as the vignette at "Size" 100 fits it.
  static TBitmap Fitted(const TBitmap& mask, const TBitmap& Bmp) {
    TBitmap f(Bmp.Width(), Bmp.Height());
    PF::ResizeBitmap(f, mask);
    return f;
  }
  // The texture box's choice from its list: the item at Index.
  static void Pick(int Index) {
    TFlatComboBox* box = FormTexture->ComboBox1;
    box->setCurrentIndex(Index);
    emit box->activated(Index);
    QApplication::processEvents();
  }
  // Typing into the texture box over its whole text, one key at a time, the box's changes taken
  // after each key as they are when a person types.
  static void Type(const char* text) {
    // The box completes what is typed only while it has the focus, as it has under the keys.
    QApplication::setActiveWindow(FormTexture);
    FormTexture->ComboBox1->setFocus(Qt::OtherFocusReason);
    FormTexture->ComboBox1->lineEdit()->selectAll();
    for (const char* c = text; *c; ++c) {
      QTest::keyClicks(FormTexture->ComboBox1, QString(QChar(*c)));
      QApplication::processEvents();
    }
  }
  // A name pasted into the texture box over its whole text: one change.
  static void Paste(const char* text) {
    QApplication::clipboard()->setText(text);
    FormTexture->ComboBox1->lineEdit()->selectAll();
    QTest::keyClick(FormTexture->ComboBox1->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
  }
};

struct LomoCase {
  const char* item;
  const char* caption;
  const char* mask;
  bool plus;
  int height, buttons;  // the client height and the buttons' top
};

const LomoCase kLomo[] = {
    {"Lomo1", "Lomo", "source/lomo.ssl", false, 198, 138},
    {"Lomoplus1", "Lomo plus", "source/maskyunying.ssl", true, 228, 168},
};

// The vignette of a mode on Source through a copy of Mask.
TBitmap Vignette(const LomoCase& c, const TBitmap& Source, const TBitmap& Mask, TColor color,
                 int size, int strength) {
  TBitmap b = Source, m = Mask;
  if (c.plus)
    SE::LomoPlus(b, m, color, size, strength);
  else
    SE::Lomo(b, m, size, strength);
  return b;
}

TEST_F(LomoTextureWindowsTest, LomoSlidersSetSizeAndStrengthAndOkAppliesWhatThePreviewShowed) {
  OpenLarge();
  for (const LomoCase& c : kLomo) {
    SCOPED_TRACE(c.item);
    const TBitmap mask = Resource(c.mask), fitted = Fitted(mask, viewBefore_);
    Trigger(c.item);
    ASSERT_NE(FormLomo, nullptr);
    TFormLomo& w = *FormLomo;
    ExpectOpen(&w);
    EXPECT_EQ(w.windowTitle(), c.caption);
    EXPECT_EQ(w.TrackBar1->Value(), 100);
    EXPECT_EQ(w.Trackbar2->Value(), 100);
    EXPECT_EQ(w.PanelColor->isVisible(), c.plus);
    EXPECT_EQ(w.height(), c.height);
    EXPECT_EQ(w.BtnOk->y(), c.buttons);
    if (c.plus) EXPECT_EQ(EffectParam, 0x00FFFF);
    // The first preview is the recipe with the mask as loaded.
    EXPECT_TRUE(ViewBmp.SamePixels(Vignette(c, viewBefore_, mask, 0x00FFFF, 100, 100)));

    TColor color = 0x00FFFF;
    if (c.plus) {
      // A swatch takes its colour and puts both sliders back to 100.
      MoveSlider(w.Trackbar2, 50);
      ClickOn(w.Lb[1]);
      color = clRed;
      EXPECT_EQ(EffectParam, static_cast<int>(clRed));
      EXPECT_TRUE(w.Lb[1]->Selected());
      EXPECT_EQ(w.Trackbar2->Value(), 100);
      EXPECT_TRUE(ViewBmp.SamePixels(Vignette(c, viewBefore_, fitted, color, 100, 100)));
    }
    MoveSlider(w.TrackBar1, 70);
    const TBitmap sized = ViewBmp;
    EXPECT_TRUE(sized.SamePixels(Vignette(c, viewBefore_, fitted, color, 70, 100)));
    MoveSlider(w.Trackbar2, 40);
    EXPECT_TRUE(ViewBmp.SamePixels(Vignette(c, viewBefore_, fitted, color, 70, 40)));
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));

    // OK: the same vignette on the full picture, the fitted mask scaled to it.
    Click(w.BtnOk);
    ExpectClosed(&w);
    ExpectAppliedThenUndo(Vignette(c, fullBefore_, fitted, color, 70, 40));
  }
}

TEST_F(LomoTextureWindowsTest, LomoPlusCustomColourAndDefault) {
  OpenLarge();
  const LomoCase& c = kLomo[1];
  const TBitmap fitted = Fitted(Resource(c.mask), viewBefore_);
  Trigger("Lomoplus1");
  TFormLomo& w = *FormLomo;
  const TBitmap opening = ViewBmp;
  // The colour dialog's colour is chosen like a swatch.
  fake_.colorAnswers.push_back(0x336699);
  ClickOn(w.Custom);
  EXPECT_EQ(EffectParam, 0x336699);
  EXPECT_EQ(w.Lb7->Color(), 0x336699u);
  EXPECT_TRUE(ViewBmp.SamePixels(Vignette(c, viewBefore_, fitted, 0x336699, 100, 100)));
  // Cancelling the dialog keeps the colour and the preview.
  MoveSlider(w.TrackBar1, 90);
  const TBitmap before = ViewBmp;
  ClickOn(w.Custom);
  EXPECT_EQ(EffectParam, 0x336699);
  EXPECT_EQ(w.TrackBar1->Value(), 90);
  EXPECT_TRUE(ViewBmp.SamePixels(before));
  // Default: yellow at 100 and 100, the opening preview.
  Click(w.BtnDefault);
  EXPECT_EQ(EffectParam, 0x00FFFF);
  EXPECT_EQ(w.TrackBar1->Value(), 100);
  EXPECT_TRUE(w.Lb[0]->Selected());
  EXPECT_TRUE(ViewBmp.SamePixels(opening));
  Click(w.BtnCancel);
  ExpectClosed(&w);
  ExpectUnchanged();
}

TEST_F(LomoTextureWindowsTest, CancelAndCloseBoxChangeNothing) {
  OpenLarge();
  for (const char* item : {"Lomo1", "Lomoplus1", "texture1"})
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(std::string(item) + (way == 0 ? " Cancel" : " close box"));
      Trigger(item);
      TToolForm* w = std::string(item) == "texture1" ? static_cast<TToolForm*>(FormTexture)
                                                     : static_cast<TToolForm*>(FormLomo);
      ExpectOpen(w);
      if (w == FormLomo) {
        MoveSlider(FormLomo->TrackBar1, 60);
        MoveSlider(FormLomo->Trackbar2, 30);
        if (way == 0) Click(FormLomo->BtnCancel);
      } else {
        Pick(3);
        MoveSlider(FormTexture->TrackBar1, 30);
        if (way == 0) Click(FormTexture->QorvShadowButton3);
      }
      if (way == 1) w->close();
      QApplication::processEvents();
      ExpectClosed(w);
      ExpectUnchanged();
    }
}

TEST_F(LomoTextureWindowsTest, MissingMaskIsReportedOnceAtOpeningAndNotNeededAfter) {
  OpenLarge();
  // Open, the mask goes: the window keeps working on the mask it holds.
  Trigger("Lomo1");
  std::filesystem::remove(Path("source/lomo.ssl"));
  MoveSlider(FormLomo->TrackBar1, 80);
  Click(FormLomo->BtnOk);
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(UndoStates(), states_ + 1);
  Trigger("Undo1");
  // Opening without it: told once, nothing opens, the main window is usable.
  Trigger("Lomo1");
  EXPECT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("lomo.ssl"), std::string::npos);
  ExpectClosed(FormLomo);
  ExpectUnchanged();
}

TEST_F(LomoTextureWindowsTest, TextureBoxLoadsWhatItsTextNamesAndOkAppliesAtFullSize) {
  OpenLarge();
  Trigger("texture1");
  ASSERT_NE(FormTexture, nullptr);
  TFormTexture& w = *FormTexture;
  ExpectOpen(&w);
  EXPECT_EQ(w.windowTitle(), "Texture:  Canvas A");
  EXPECT_EQ(w.TrackBar1->Value(), 100);
  // An editable box with the fifteen textures, showing "Canvas A" with no item chosen.
  EXPECT_TRUE(w.ComboBox1->isEditable());
  ASSERT_EQ(w.ComboBox1->count(), 15);
  EXPECT_EQ(w.ComboBox1->currentText(), "Canvas A");
  EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(w.ComboBox1->itemText(14), "Tile B");
  TBitmap expected = viewBefore_;
  SE::TextureOverlay(expected, Resource("source/texture/Canvas A.ssl"));
  EXPECT_TRUE(ViewBmp.SamePixels(expected));

  // Typing completes to the first name it starts, files are found whatever the case, and every
  // change resets the strength.
  MoveSlider(w.TrackBar1, 40);
  Type("bri");
  EXPECT_EQ(w.ComboBox1->currentText(), "brick A");
  EXPECT_EQ(w.windowTitle(), "Texture:  brick A");
  EXPECT_EQ(w.TrackBar1->Value(), 100);
  expected = viewBefore_;
  SE::TextureOverlay(expected, Resource("source/texture/Brick A.ssl"));
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  // A whole name typed key by key passes only through names of textures.
  Type("Brick B");
  EXPECT_EQ(w.windowTitle(), "Texture:  Brick B");
  EXPECT_EQ(w.Shown(), "Brick B");
  const TBitmap brick = Resource("source/texture/Brick B.ssl");
  expected = viewBefore_;
  SE::TextureOverlay(expected, brick);
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  EXPECT_TRUE(fake_.messages.empty());

  MoveSlider(w.TrackBar1, 30);
  PF::BlendBitmaps(expected, viewBefore_, PF::StrengthToAlpha(30));
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  Click(w.QorvShadowButton2);
  ExpectClosed(&w);
  expected = fullBefore_;
  SE::TextureOverlay(expected, brick);
  PF::BlendBitmaps(expected, fullBefore_, PF::StrengthToAlpha(30));
  ExpectAppliedThenUndo(expected);

  // A choice from the list; a new opening is on "Canvas A" at 100 with no item chosen again, and
  // so is Default. At strength 0 the picture stays as it was, with one undo step.
  Trigger("texture1");
  Pick(14);
  EXPECT_EQ(w.windowTitle(), "Texture:  Tile B");
  Click(w.QorvShadowButton3);
  Trigger("texture1");
  EXPECT_EQ(w.ComboBox1->currentText(), "Canvas A");
  EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(w.windowTitle(), "Texture:  Canvas A");
  Pick(3);
  Click(w.QorvShadowButton1);  // Default
  EXPECT_EQ(w.ComboBox1->currentText(), "Canvas A");
  EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(w.windowTitle(), "Texture:  Canvas A");
  MoveSlider(w.TrackBar1, 0);
  Click(w.QorvShadowButton2);
  ExpectAppliedThenUndo(fullBefore_);
  EXPECT_TRUE(fake_.messages.empty());
}

// While a name is typed, one that names no texture changes nothing and says nothing: the preview
// stays on the texture last shown until the text names one. OK with such a name tells there is no
// texture of that name and leaves the window open for another.
TEST_F(LomoTextureWindowsTest, TypingANameOfNoTextureSaysNothingAndOkTellsThereIsNone) {
  OpenLarge();
  Trigger("texture1");
  ASSERT_NE(FormTexture, nullptr);
  TFormTexture& w = *FormTexture;
  MoveSlider(w.TrackBar1, 60);
  const TBitmap canvasA60 = ViewBmp;
  const struct {
    const char* how;
    std::function<void()> name;
    const char* text;
  } cases[] = {
      {"a letter", [] { Type("z"); }, "z"},
      {"two letters", [] { Type("zz"); }, "zz"},
      // The mask beside the textures' folder is a picture, but no texture.
      {"a path pasted", [] { Paste("../lomo"); }, "../lomo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.name();
    EXPECT_TRUE(fake_.messages.empty());
    ExpectOpen(&w);
    EXPECT_FALSE(form_->Animate1()->isVisible());
    EXPECT_EQ(w.ComboBox1->currentText().toStdString(), c.text);
    EXPECT_EQ(w.windowTitle(), "Texture:  Canvas A");
    EXPECT_EQ(w.TrackBar1->Value(), 60);
    EXPECT_TRUE(ViewBmp.SamePixels(canvasA60));
  }
  // A texture's name typed letter by letter previews it, whatever its case.
  Type("sandstone b");
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(w.Shown(), "sandstone b");
  EXPECT_EQ(w.windowTitle(), "Texture:  sandstone b");
  TBitmap expected = viewBefore_;
  SE::TextureOverlay(expected, Resource("source/texture/Sandstone B.ssl"));
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  // A name that leaves the textures' names on its last letters keeps the last one it named.
  Type("Brick Z");
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(w.ComboBox1->currentText(), "Brick Z");
  EXPECT_EQ(w.Shown(), "Brick A");
  expected = viewBefore_;
  SE::TextureOverlay(expected, Resource("source/texture/Brick A.ssl"));
  EXPECT_TRUE(ViewBmp.SamePixels(expected));

  // OK: told that there is no such texture, without a path; nothing applied, the window open over
  // the disabled main window, the preview as it was.
  Click(w.QorvShadowButton2);
  ASSERT_EQ(fake_.Errors().size(), 1u);
  const std::string told = fake_.Errors()[0];
  EXPECT_NE(told.find("no texture"), std::string::npos) << told;
  EXPECT_NE(told.find("\"Brick Z\""), std::string::npos) << told;
  EXPECT_EQ(told.find('/'), std::string::npos) << told;
  EXPECT_EQ(told.find(".ssl"), std::string::npos) << told;
  ExpectOpen(&w);
  EXPECT_FALSE(form_->Animate1()->isVisible());
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
  EXPECT_EQ(UndoStates(), states_);
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  EXPECT_EQ(w.ComboBox1->currentText(), "Brick Z");
  // Another name, and OK applies it.
  Type("Tile B");
  Click(w.QorvShadowButton2);
  EXPECT_EQ(fake_.Errors().size(), 1u);
  expected = fullBefore_;
  SE::TextureOverlay(expected, Resource("source/texture/Tile B.ssl"));
  ExpectAppliedThenUndo(expected);
}

// A texture of the list whose file is gone is a damaged installation: that is told, naming the
// file looked for.
TEST_F(LomoTextureWindowsTest, ATextureWhoseFileIsGoneIsReportedAndTheWindowStaysUsable) {
  OpenLarge();
  std::filesystem::remove(Path("source/texture/Canvas B.ssl"));
  TBitmap canvasA = viewBefore_;
  SE::TextureOverlay(canvasA, Resource("source/texture/Canvas A.ssl"));
  const struct {
    const char* how;
    std::function<void()> name;
    const char* text;
  } cases[] = {
      {"chosen", [] { Pick(1); }, "Canvas B"},
      {"pasted", [] { Paste("canvas b"); }, "canvas b"},
  };
  Trigger("texture1");
  ASSERT_NE(FormTexture, nullptr);
  TFormTexture& w = *FormTexture;
  size_t errors = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    MoveSlider(w.TrackBar1, 60);
    c.name();
    // Told once, naming the file looked for; the box and the caption keep the name, the window
    // stays open on the texture last loaded, at the strength the slider went back to.
    ASSERT_EQ(fake_.Errors().size(), ++errors);
    EXPECT_NE(fake_.Errors().back().find(std::string("source/texture/") + c.text + ".ssl"),
              std::string::npos)
        << fake_.Errors().back();
    ExpectOpen(&w);
    EXPECT_FALSE(form_->Animate1()->isVisible());
    EXPECT_EQ(w.ComboBox1->currentText().toStdString(), c.text);
    EXPECT_EQ(w.windowTitle().toStdString(), std::string("Texture:  ") + c.text);
    EXPECT_EQ(w.TrackBar1->Value(), 100);
    EXPECT_TRUE(ViewBmp.SamePixels(canvasA));
  }
  // The slider still blends the texture shown, and another texture works, and so does OK.
  MoveSlider(w.TrackBar1, 50);
  TBitmap expected = canvasA;
  PF::BlendBitmaps(expected, viewBefore_, PF::StrengthToAlpha(50));
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  Pick(14);
  EXPECT_EQ(w.windowTitle(), "Texture:  Tile B");
  Click(w.QorvShadowButton2);
  EXPECT_EQ(fake_.Errors().size(), errors);
  expected = fullBefore_;
  SE::TextureOverlay(expected, Resource("source/texture/Tile B.ssl"));
  ExpectAppliedThenUndo(expected);

  // OK on a texture whose file is gone: told, nothing applied, the window closes as if cancelled.
  Trigger("texture1");
  Paste("Canvas B");
  ASSERT_EQ(fake_.Errors().size(), ++errors);
  Click(w.QorvShadowButton2);
  EXPECT_EQ(fake_.Errors().size(), errors + 1);
  EXPECT_FALSE(DialogApplied);
  ExpectClosed(&w);
  ExpectUnchanged();

  // The texture goes missing between the preview and OK: the same.
  Trigger("texture1");
  std::filesystem::remove(Path("source/texture/Canvas A.ssl"));
  Click(w.QorvShadowButton2);
  EXPECT_EQ(fake_.Errors().size(), errors + 2);
  EXPECT_FALSE(DialogApplied);
  ExpectClosed(&w);
  ExpectUnchanged();

  // Without its first texture the window does not open; that is told once too.
  Trigger("texture1");
  EXPECT_EQ(fake_.Errors().size(), errors + 3);
  ExpectClosed(&w);
  ExpectUnchanged();
}

}  // namespace
