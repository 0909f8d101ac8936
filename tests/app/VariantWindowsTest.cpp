// The grayscale, sketch and printmaking windows end to end: each radio button previews its
// variant on the display copy, OK applies that variant to the full picture with one undo step,
// every opening starts again from the first variant, and Cancel and the close box change nothing.

#include <functional>

#include "app/tools/UnitGrayscale.h"
#include "app/tools/UnitPrintmaking.h"
#include "app/tools/UnitSketch.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "tests/app/AppFixture.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

using VariantWindowsTest = ToolWindowFixture;

// A window of radio buttons, as the tests reach it once it exists.
struct Window {
  const char* item;
  const char* caption;
  std::function<TToolForm*()> form;
  // Its radio buttons, the first one first, and OK and Cancel.
  std::function<std::vector<TFlatRadioButton*>()> radios;
  std::function<TQorvShadowButton*()> ok, cancel;
};

const Window kGrayscale{"Grayscale1",
                        "Grayscale",
                        [] { return FormGrayscale; },
                        [] {
                          return std::vector<TFlatRadioButton*>{FormGrayscale->Radiobtn1,
                                                                FormGrayscale->Radiobtn2,
                                                                FormGrayscale->Radiobtn3};
                        },
                        [] { return FormGrayscale->QorvShadowButton2; },
                        [] { return FormGrayscale->QorvShadowButton3; }};
const Window kSketch{"Sketch1",
                     "Sketch",
                     [] { return FormSketch; },
                     [] {
                       return std::vector<TFlatRadioButton*>{
                           FormSketch->Radiobtn1, FormSketch->Radiobtn2, FormSketch->Radiobtn3};
                     },
                     [] { return FormSketch->QorvShadowButton2; },
                     [] { return FormSketch->QorvShadowButton3; }};
const Window kPrintmaking{
    "Printmaking1",
    "Printmaking",
    [] { return FormPrintmaking; },
    [] {
      return std::vector<TFlatRadioButton*>{FormPrintmaking->Radiobtn1, FormPrintmaking->Radiobtn2};
    },
    [] { return FormPrintmaking->QorvShadowButton2; },
    [] { return FormPrintmaking->QorvShadowButton3; }};

struct VariantCase {
  const Window* window;
  int radio;  // index into the window's radio buttons
  void (*variant)(TBitmap&);
};

const VariantCase kVariants[] = {
    {&kGrayscale, 0, PF::GrayScaleFast},
    {&kGrayscale, 1, SE::GrayscaleSoft},
    {&kGrayscale, 2, SE::GrayscaleTinted},
    {&kSketch, 0, SE::Sketch},
    // The colour buttons choose their row's first swatch.
    {&kSketch, 1, [](TBitmap& b) { SE::SketchBurnColor(b, 0x7DDBFA); }},
    {&kSketch, 2, [](TBitmap& b) { SE::SketchMultiplyColor(b, clOlive); }},
    {&kPrintmaking, 0, [](TBitmap& b) { SE::Printmaking(b, 128); }},
    {&kPrintmaking, 1, SE::PrintmakingOverlay},
};

// The variant of a window's first button, which every opening previews.
void (*FirstVariant(const Window* w))(TBitmap&) {
  for (const VariantCase& c : kVariants)
    if (c.window == w && c.radio == 0) return c.variant;
  return nullptr;
}

TBitmap Applied(void (*variant)(TBitmap&), const TBitmap& source) {
  TBitmap b = source;
  variant(b);
  return b;
}

TEST_F(VariantWindowsTest, EachButtonPreviewsItsVariantAndOkAppliesIt) {
  OpenLarge();
  for (const VariantCase& c : kVariants) {
    const Window& w = *c.window;
    SCOPED_TRACE(std::string(w.item) + " button " + std::to_string(c.radio + 1));
    Trigger(w.item);
    ASSERT_NE(w.form(), nullptr);
    ExpectOpen(w.form());
    EXPECT_EQ(w.form()->windowTitle(), w.caption);
    const auto radios = w.radios();
    for (size_t i = 0; i < radios.size(); ++i) EXPECT_EQ(radios[i]->Checked(), i == 0);
    EXPECT_TRUE(ViewBmp.SamePixels(Applied(FirstVariant(&w), viewBefore_)));

    ClickOn(radios[c.radio]);
    for (size_t i = 0; i < radios.size(); ++i) EXPECT_EQ(radios[i]->Checked(), int(i) == c.radio);
    EXPECT_TRUE(ViewBmp.SamePixels(Applied(c.variant, viewBefore_)));
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));

    Click(w.ok());
    ExpectClosed(w.form());
    ExpectAppliedThenUndo(Applied(c.variant, fullBefore_));
  }
}

TEST_F(VariantWindowsTest, EveryOpeningStartsFromTheFirstVariant) {
  OpenLarge();
  for (const Window* w : {&kGrayscale, &kSketch, &kPrintmaking}) {
    SCOPED_TRACE(w->item);
    // The last variant applied ...
    Trigger(w->item);
    ClickOn(w->radios().back());
    Click(w->ok());
    // ... and the window opens on the first one again, previewed on the changed picture.
    const TBitmap shown = ViewBmp;
    Trigger(w->item);
    ExpectOpen(w->form());
    const auto radios = w->radios();
    EXPECT_TRUE(radios.front()->Checked());
    EXPECT_FALSE(radios.back()->Checked());
    EXPECT_TRUE(ViewBmp.SamePixels(Applied(FirstVariant(w), shown)));
    Click(w->cancel());
    Trigger("Undo1");
    ASSERT_TRUE(FullBmp.SamePixels(fullBefore_));
  }
}

TEST_F(VariantWindowsTest, SketchSwatchesChooseTheirRowAndColour) {
  OpenLarge();
  Trigger("Sketch1");
  TFormSketch& w = *FormSketch;
  // A swatch of the colour-sketch row while "Sketch" is selected: its button and its colour.
  ClickOn(w.LabelA[2]);
  EXPECT_TRUE(w.Radiobtn2->Checked());
  EXPECT_FALSE(w.Radiobtn1->Checked());
  EXPECT_EQ(EffectParam, 0xBCFFA6);
  EXPECT_TRUE(w.LabelA[2]->Selected());
  TBitmap expected = viewBefore_;
  SE::SketchBurnColor(expected, 0xBCFFA6);
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  // A swatch of the other row moves the choice there.
  ClickOn(w.LabelB[3]);
  EXPECT_TRUE(w.Radiobtn3->Checked());
  EXPECT_FALSE(w.Radiobtn2->Checked());
  EXPECT_FALSE(w.LabelA[2]->Selected());
  EXPECT_TRUE(w.LabelB[3]->Selected());
  expected = viewBefore_;
  SE::SketchMultiplyColor(expected, 0xFF86FF);
  EXPECT_TRUE(ViewBmp.SamePixels(expected));
  Click(w.QorvShadowButton2);
  ExpectClosed(&w);
  expected = fullBefore_;
  SE::SketchMultiplyColor(expected, 0xFF86FF);
  ExpectAppliedThenUndo(expected);
}

TEST_F(VariantWindowsTest, CancelAndCloseBoxChangeNothing) {
  OpenLarge();
  for (const Window* w : {&kGrayscale, &kSketch, &kPrintmaking})
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(std::string(w->item) + (way == 0 ? " Cancel" : " close box"));
      Trigger(w->item);
      ClickOn(w->radios().back());
      ClickOn(w->radios()[1]);
      if (way == 0)
        Click(w->cancel());
      else
        w->form()->close();
      QApplication::processEvents();
      ExpectClosed(w->form());
      ExpectUnchanged();
    }
}

// Records whether the picture had already changed when the window left the screen.
class THideWatch : public QObject {
 public:
  THideWatch(QWidget* window, const TBitmap& before) : before_(before) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && !hidden) {
      hidden = true;
      changedWhenHidden = !FullBmp.SamePixels(before_);
    }
    return false;
  }
  bool hidden = false;
  bool changedWhenHidden = false;

 private:
  const TBitmap& before_;
};

TEST_F(VariantWindowsTest, OkTakesTheWindowAwayFirstButPrintmakingStaysUntilItIsDone) {
  OpenLarge();
  const struct {
    const Window* window;
    bool staysInView;
  } cases[] = {{&kGrayscale, false}, {&kSketch, false}, {&kPrintmaking, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window->item);
    Trigger(c.window->item);
    THideWatch watch(c.window->form(), fullBefore_);
    Click(c.window->ok());
    c.window->form()->removeEventFilter(&watch);
    EXPECT_TRUE(watch.hidden);
    EXPECT_EQ(watch.changedWhenHidden, c.staysInView);
    ExpectClosed(c.window->form());
    ExpectAppliedThenUndo(Applied(FirstVariant(c.window), fullBefore_));
  }
}

TEST_F(VariantWindowsTest, PrintmakingIsASizeableWindowWithTheStandardBoxes) {
  OpenLarge();
  Trigger("Printmaking1");
  TFormPrintmaking& w = *FormPrintmaking;
  ExpectOpen(&w);
  // A dialog all the same, which the window manager keeps above the main window.
  EXPECT_EQ(w.windowType(), Qt::Dialog);
  for (const Qt::WindowType hint :
       {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
        Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
    EXPECT_TRUE(w.windowFlags() & hint) << hint;
  EXPECT_EQ(w.size(), QSize(292, 136));
  w.resize(420, 260);
  QApplication::processEvents();
  EXPECT_EQ(w.size(), QSize(420, 260));
  // Its buttons keep their place.
  EXPECT_EQ(w.QorvShadowButton2->pos(), QPoint(196, 13));
  Click(w.QorvShadowButton3);
  ExpectClosed(&w);
  ExpectUnchanged();
}

}  // namespace
