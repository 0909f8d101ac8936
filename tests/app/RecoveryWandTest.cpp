// The recovery wand end to end: opening on the kept unedited picture, the brush outline and its
// size, clicks that paint the unedited picture back through a soft disc that stays at its own
// edge, effect choice and Reset, OK at full size with one undo step, the unedited picture shaped
// as the working one after crops, resizes and rotations, Cancel, and what happens without an
// unedited picture.

#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/OriginalPicture.h"
#include "app/tools/UnitRecoveryWand.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/tovTracker.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "platform/qt/Animate.h"
#include "tests/app/ShapeFixture.h"

namespace {

namespace PF = UnitPhotoFunction;
namespace fs = std::filesystem;

class RecoveryWandTest : public ShapeFixture {
 protected:
  void OpenWand() {
    Trigger("RecoveryWand");
    ASSERT_NE(FormRecoverywand, nullptr);
    ASSERT_TRUE(FormRecoverywand->isVisible());
  }

  void ClickAt(int x, int y) {
    QTest::mouseClick(FormRecoverywand->ImgTouming, Qt::LeftButton, {}, QPoint(x, y));
    QApplication::processEvents();
  }

  void Press(TQorvShadowButton* b) {
    b->Click();
    QApplication::processEvents();
  }

  // Sent straight to the overlay: a synthetic cursor move depends on the window being active.
  void MoveTo(int x, int y) {
    QWidget* overlay = FormRecoverywand->ImgTouming;
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), overlay->mapToGlobal(QPointF(x, y)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
  }

  void SetBrush(int percent) {
    FormRecoverywand->TrackBar1->SetValue(percent);
    FormRecoverywand->TrackBar1->DoChangedValue();
  }

  void ChooseEffect(int code) {
    QTest::mouseClick(FormRecoverywand->RRdbtn[code - 1], Qt::LeftButton, {}, QPoint(5, 8));
    QApplication::processEvents();
    ASSERT_EQ(FormRecoverywand->EffectChoice(), code);
  }

  // What OK must give: the effect on the picture, the unedited picture (at the picture's size)
  // through the preview's mask scaled to the picture's size.
  static TBitmap MaskedBlend(const TBitmap& current, const TBitmap& original, const TBitmap& mask) {
    TBitmap expected = current;
    TBitmap overlay = original;
    if (overlay.Width() != current.Width() || overlay.Height() != current.Height()) {
      overlay.SetSize(current.Width(), current.Height());
      PF::ResizeBitmap(overlay, original);
    }
    TBitmap fullMask(current.Width(), current.Height());
    PF::ResizeBitmap(fullMask, mask);
    PF::MaskBlend(expected, overlay, fullMask);
    return expected;
  }

  static int MaskAt(const TBitmap& mask, int x, int y) { return mask.ScanLine(y)[3 * x]; }
};

TEST_F(RecoveryWandTest, ClickThenOkIsTheMaskedBlendWithTheKeptOriginal) {
  ProvideResources();
  Start();
  const TBitmap original = Pattern(1500, 1100);
  Open(WritePicture("photo.bmp", original));
  Trigger("Negative1");
  const TBitmap edited = FullBmp;
  const int states = UndoStates();

  OpenWand();
  EXPECT_FALSE(form_->isEnabled());
  EXPECT_EQ(FormRecoverywand->windowTitle(), "Recovery wand");
  EXPECT_TRUE(FormRecoverywand->RRdbtn[0]->Checked());
  EXPECT_EQ(FormRecoverywand->TrackBar1->Value(), 50);
  EXPECT_EQ(FormRecoverywand->TrackBar1->width(), 200);
  // The preview is the picture fitted into the 493 x 500 area; the unedited picture beside it.
  const TSize fit = FitSize(1500, 1100, 493, 500);
  ASSERT_EQ(ViewBmp.Width(), fit.cx);
  ASSERT_EQ(ViewBmp.Height(), fit.cy);
  TBitmap preview, unedited;
  MakeDisplayCopy(edited, fit, preview);
  MakeDisplayCopy(original, fit, unedited);
  EXPECT_TRUE(ViewBmp.SamePixels(preview));
  EXPECT_TRUE(BackupBmp.SamePixels(unedited));

  ChooseEffect(2);  // Grayscale on what is not painted back
  TBitmap gray = preview;
  PF::GrayScaleFast(gray);
  EXPECT_TRUE(ViewBmp.SamePixels(gray));

  // A second click on the same place makes the middle of the soft disc white.
  ClickAt(200, 150);
  EXPECT_LT(MaskAt(EffectBmp, 200, 150), 255);
  ClickAt(200, 150);
  const TBitmap mask = EffectBmp;
  EXPECT_EQ(MaskAt(mask, 200, 150), 255);
  EXPECT_EQ(MaskAt(mask, 20, 20), 0);
  TBitmap blended = gray;
  PF::MaskBlend(blended, unedited, mask);
  EXPECT_TRUE(ViewBmp.SamePixels(blended));
  EXPECT_TRUE(FullBmp.SamePixels(edited));

  Press(FormRecoverywand->QorvShadowButton2);
  TBitmap grayFull = edited;
  PF::GrayScaleFast(grayFull);
  EXPECT_TRUE(FullBmp.SamePixels(MaskedBlend(grayFull, original, mask)));
  // The middle of the stroke is the unedited picture itself.
  const int cx = 200 * 1500 / fit.cx, cy = 150 * 1100 / fit.cy;
  EXPECT_EQ(Px(FullBmp, cx, cy), Px(original, cx, cy));
  EXPECT_EQ(UndoStates(), states + 1);
  EXPECT_FALSE(FormRecoverywand->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_EQ(EffectBmp.Width(), 1);
  EXPECT_TRUE(fake_.messages.empty());
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(edited));
}

// The unedited picture is the one kept at loading, turned as the working picture was: the file
// may hold the turns already (Save), be elsewhere (Move to) or hold something else entirely.
TEST_F(RecoveryWandTest, PaintedBackPixelsAreTheOriginalsInTheWorkingOrientation) {
  enum class After { Turn, Save, MoveTo, FileChanged };
  struct Case {
    const char* name;
    After after;
  } cases[] = {{"turn", After::Turn},
               {"save", After::Save},
               {"move to", After::MoveTo},
               {"file changed", After::FileChanged}};
  Start();
  fs::create_directory(Path("moved"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap original = Pattern(300, 200, 17);
    const std::string file = WritePicture(std::string("photo-") + c.name + ".bmp", original);
    Open(file);
    Trigger("Rotate90CW1");
    Trigger("FlipHorizental1");
    switch (c.after) {
      case After::Turn:
        break;
      case After::Save:
        Trigger("Save1");
        break;
      case After::MoveTo:
        fake_.folderAnswers = {Path("moved")};
        Trigger("Moveto1");
        ASSERT_FALSE(FileExists(file));
        break;
      case After::FileChanged:
        WritePicture(std::string("photo-") + c.name + ".bmp", Pattern(120, 80, 99));
        break;
    }
    Trigger("Negative1");
    const TBitmap edited = FullBmp;
    TBitmap turned = original;
    PF::Rotate90CW(turned);
    PF::FlipHorizontal(turned);

    OpenWand();
    // The picture fits the preview: one preview pixel is one picture pixel.
    ASSERT_EQ(ViewBmp.Width(), 200);
    ASSERT_EQ(ViewBmp.Height(), 300);
    EXPECT_TRUE(BackupBmp.SamePixels(turned));
    for (int i = 0; i < 3; ++i) ClickAt(100, 100);
    const TBitmap mask = EffectBmp;
    ASSERT_EQ(MaskAt(mask, 100, 100), 255);
    Press(FormRecoverywand->QorvShadowButton2);
    EXPECT_TRUE(FullBmp.SamePixels(MaskedBlend(edited, turned, mask)));
    EXPECT_EQ(Px(FullBmp, 100, 100), Px(turned, 100, 100));
    EXPECT_EQ(Px(FullBmp, 190, 290), Px(edited, 190, 290));
    EXPECT_TRUE(fake_.Errors().empty()) << fake_.Errors()[0];
  }
}

// After a crop, a resize or a free rotation the unedited picture is cut, resampled or turned the
// same way before it is painted back, not squeezed whole into the new frame.
TEST_F(RecoveryWandTest, AfterAChangeOfShapeThePaintedBackPixelsAreTheOriginalsShapedAlike) {
  ProvideResources();
  Start();
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<TBitmap(const TBitmap&)> shaped;
  } cases[] = {
      {"crop", [&] { CropByBand(QPoint(40, 30), QPoint(260, 190)); },
       [](const TBitmap& b) {
         TBitmap part(220, 160);
         for (int y = 0; y < 160; ++y)
           std::copy_n(b.ScanLine(30 + y) + 3 * 40, 3 * 220, part.ScanLine(y));
         return part;
       }},
      {"resize", [&] { ResizeTo(420, 170); },
       [](const TBitmap& b) {
         TBitmap resized(420, 170);
         PF::ResizeBitmap(resized, b);
         return resized;
       }},
      {"free rotation", [&] { RotateFreeBy(30, clRed, true); },
       [](const TBitmap& b) {
         TBitmap turned = b;
         PF::RotateFree(turned, clRed, 30);
         return turned;
       }},
      {"ratio crop", [&] { Trigger("Crop169"); },
       [](const TBitmap& b) {
         TBitmap part(300, 168);
         for (int y = 0; y < 168; ++y) std::copy_n(b.ScanLine(16 + y), 3 * 300, part.ScanLine(y));
         return part;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap original = Pattern(300, 200, 11);
    Open(WritePicture(std::string("photo-") + c.name + ".bmp", original));
    c.change();
    const TBitmap shaped = c.shaped(original);
    ASSERT_EQ(FullBmp.Width(), shaped.Width());
    ASSERT_EQ(FullBmp.Height(), shaped.Height());
    Trigger("Negative1");
    const TBitmap edited = FullBmp;

    OpenWand();
    // The picture fits the preview: one preview pixel is one picture pixel.
    ASSERT_EQ(ViewBmp.Width(), shaped.Width());
    EXPECT_TRUE(BackupBmp.SamePixels(shaped));
    const int cx = shaped.Width() / 2, cy = shaped.Height() / 2;
    for (int i = 0; i < 3; ++i) ClickAt(cx, cy);
    const TBitmap mask = EffectBmp;
    ASSERT_EQ(MaskAt(mask, cx, cy), 255);
    Press(FormRecoverywand->QorvShadowButton2);
    EXPECT_TRUE(FullBmp.SamePixels(MaskedBlend(edited, shaped, mask)));
    EXPECT_EQ(Px(FullBmp, cx, cy), Px(shaped, cx, cy));
    EXPECT_EQ(Px(FullBmp, 2, 2), Px(edited, 2, 2));
    EXPECT_TRUE(fake_.Errors().empty()) << fake_.Errors()[0];
  }
}

// A click at the top-left edge: the original comes back there and nowhere along the bottom or the
// right edge, where a blur that wraps would have fed the stroke in from the top and the left.
TEST_F(RecoveryWandTest, AClickAtTheTopLeftEdgeBringsNothingBackAtTheOppositeEdges) {
  Start();
  const TBitmap original = Pattern(1500, 1100);
  Open(WritePicture("photo.bmp", original));
  Trigger("Negative1");
  const TBitmap negative = FullBmp;
  OpenWand();
  ClickAt(10, 10);
  const int w = EffectBmp.Width(), h = EffectBmp.Height();
  EXPECT_GT(MaskAt(EffectBmp, 0, 0), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x >= w / 2 || y >= h / 2) ASSERT_EQ(MaskAt(EffectBmp, x, y), 0) << x << "," << y;
  Press(FormRecoverywand->QorvShadowButton2);
  EXPECT_NE(Px(FullBmp, 0, 0), Px(negative, 0, 0));
  // The right and bottom thirds are the plain negative.
  for (int y = 0; y < 1100; ++y) {
    const uint8_t* got = FullBmp.ScanLine(y);
    const uint8_t* want = negative.ScanLine(y);
    const int from = y >= 1100 * 2 / 3 ? 0 : 1500 * 2 / 3;
    ASSERT_TRUE(std::equal(got + 3 * from, got + 3 * 1500, want + 3 * from)) << "row " << y;
  }
}

// The stroke's softening: the engine's Gaussian blur of 10 where the stroke keeps clear of the
// edges; at an edge or corner it stays there, the far half of the preview black.
TEST_F(RecoveryWandTest, StrokeSofteningIsTheEngineBlurInsideAndStaysAtItsOwnEdge) {
  struct Case {
    const char* name;
    int x, y;
  } cases[] = {{"middle", 170, 120},    {"top left", 0, 0},         {"top right", 370, 0},
               {"bottom left", 0, 270}, {"bottom right", 370, 270}, {"top", 170, 0},
               {"left", 0, 120},        {"bottom", 170, 270},       {"right", 370, 120}};
  const int W = 400, H = 300, side = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap block(W, H);
    for (int y = c.y; y < c.y + side; ++y) std::fill_n(block.ScanLine(y) + 3 * c.x, 3 * side, 255);
    TBitmap soft = block;
    SoftenStroke(soft);
    EXPECT_GT(MaskAt(soft, c.x + side / 2, c.y + side / 2), 100);
    if (std::string(c.name) == "middle") {
      TBitmap engine = block;
      tovFX::GaussianBlur(engine, 10);
      EXPECT_TRUE(soft.SamePixels(engine));
      continue;
    }
    const bool atLeft = c.x == 0, atRight = c.x + side == W, atTop = c.y == 0,
               atBottom = c.y + side == H;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool far = (atLeft && x >= W / 2) || (atRight && x < W / 2) ||
                         (atTop && y >= H / 2) || (atBottom && y < H / 2);
        if (far) ASSERT_EQ(MaskAt(soft, x, y), 0) << x << "," << y;
      }
  }
}

// OK's blend, made in strips of rows on several threads with no full-size mask, is byte for byte
// the engine's blend through the preview's mask stretched by the engine's resize: at the same
// size, enlarged in one piece or in the bands a large picture is resized in (across or down, the
// source's remainder in a band of its own or joined to the last one), shrunk, and down to one
// pixel. The mask holds a ramp of grey levels and strokes in the middle, along the edges and in
// the corners.
TEST_F(RecoveryWandTest, PaintBackIsTheBlendThroughTheMaskStretchedByTheEngine) {
  struct Case {
    const char* name;
    int mw, mh, w, h;
  } cases[] = {
      {"same size", 200, 150, 200, 150},
      {"enlarged in one piece", 97, 61, 1000, 700},
      {"preview of a photo", 493, 328, 1501, 999},
      {"shrunk", 300, 200, 120, 90},
      {"one pixel", 1, 1, 1, 1},
      {"one pixel stretched", 1, 1, 7, 5},
      {"one row", 40, 1, 900, 1},
      {"one column", 1, 40, 1, 900},
      {"bands across, the remainder on its own", 333, 325, 4100, 4000},
      {"bands down", 219, 328, 2700, 6100},
      // A square source is cut across; this one is shrunk across, and its one line left over
      // is too thin for a band of its own.
      {"square, bands across, the remainder joined to the last", 203, 203, 201, 79602},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap mask(c.mw, c.mh);
    for (int y = 0; y < c.mh; ++y)
      for (int x = 0; x < c.mw; ++x)
        std::fill_n(mask.ScanLine(y) + 3 * x, 3, static_cast<uint8_t>(x * 7 + y * 13 + 90));
    const int r = std::max(2, std::min(c.mw, c.mh) / 4);
    const int right = c.mw - 1, bottom = c.mh - 1;
    const std::pair<int, int> clicks[] = {
        {c.mw / 2, c.mh / 2}, {0, 0},        {right, 0},        {0, bottom},       {right, bottom},
        {c.mw / 2, 0},        {0, c.mh / 2}, {right, c.mh / 2}, {c.mw / 2, bottom}};
    for (const auto& [x, y] : clicks) {
      TBitmap stroke;
      PaintStroke(stroke, c.mw, c.mh, x, y, r);
      AccumulateStroke(mask, stroke);
    }
    const TBitmap current = Pattern(c.w, c.h, 3), original = Pattern(c.w, c.h, 101);
    TBitmap result = original;
    PaintBack(result, current, mask);
    EXPECT_TRUE(result.SamePixels(MaskedBlend(current, original, mask)));
  }
}

TEST_F(RecoveryWandTest, AHundredClicksInOnePlaceLeaveTheRestUntouched) {
  Start();
  const TBitmap original = Pattern(400, 300);
  Open(WritePicture("photo.bmp", original));
  Trigger("Negative1");
  const TBitmap edited = FullBmp;
  OpenWand();
  SetBrush(10);  // a disc of 30 pixels
  EXPECT_EQ(FormRecoverywand->BrushRadius(), 15);
  for (int i = 0; i < 100; ++i) ClickAt(60, 60);
  // Beyond the blurred disc the mask is exactly black: each click screens in black, which
  // changes nothing.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if (x > 130 || y > 130) ASSERT_EQ(MaskAt(EffectBmp, x, y), 0) << x << "," << y;
  EXPECT_EQ(MaskAt(EffectBmp, 60, 60), 255);
  Press(FormRecoverywand->QorvShadowButton2);
  for (int y = 0; y < 300; y += 7)
    for (int x = 131; x < 400; x += 5) ASSERT_EQ(Px(FullBmp, x, y), Px(edited, x, y));
  EXPECT_EQ(Px(FullBmp, 60, 60), Px(original, 60, 60));
}

TEST_F(RecoveryWandTest, ScreeningTheMaskIsExactAtBothEnds) {
  // Black leaves any mask value as it is, white makes it white, and the result never falls.
  TBitmap mask(256, 1), black(256, 1), white(256, 1), gray(256, 1);
  for (int v = 0; v < 256; ++v) {
    std::fill_n(mask.ScanLine(0) + 3 * v, 3, static_cast<uint8_t>(v));
    std::fill_n(white.ScanLine(0) + 3 * v, 3, 255);
    std::fill_n(gray.ScanLine(0) + 3 * v, 3, 100);
  }
  TBitmap m = mask;
  AccumulateStroke(m, black);
  EXPECT_TRUE(m.SamePixels(mask));
  m = mask;
  AccumulateStroke(m, gray);
  for (int v = 0; v < 256; ++v) EXPECT_GE(m.ScanLine(0)[3 * v], std::max(v, 100)) << v;
  AccumulateStroke(m, white);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(m.ScanLine(0)[3 * v], 255) << v;
}

TEST_F(RecoveryWandTest, OutlineFollowsTheMouseAndTheSliderSizesTheBrush) {
  Start();
  OpenPattern(400, 300);
  OpenWand();
  TWandOverlay* overlay = FormRecoverywand->ImgTouming;
  // Half the shorter side (300) is the diameter.
  EXPECT_EQ(FormRecoverywand->BrushRadius(), 75);
  // The first move only places the outline, off the preview; the second shows it at the pointer.
  MoveTo(50, 60);
  EXPECT_EQ(overlay->OutlineCentre(), QPoint(4000, 4000));
  MoveTo(120, 90);
  EXPECT_EQ(overlay->OutlineCentre(), QPoint(120, 90));
  EXPECT_TRUE(overlay->OutlineShown());
  EXPECT_EQ(overlay->OutlineRadius(), 75);
  SetBrush(20);
  EXPECT_EQ(overlay->OutlineRadius(), 30);
  EXPECT_EQ(overlay->OutlineCentre(), QPoint(120, 90));
  // A brush of size 0 paints nothing.
  SetBrush(0);
  ClickAt(120, 90);
  EXPECT_TRUE(EffectBmp.SamePixels(TBitmap(400, 300)));
  FormRecoverywand->close();
  QApplication::processEvents();
  EXPECT_FALSE(overlay->OutlineShown());
}

TEST_F(RecoveryWandTest, AnotherEffectOrResetDropsTheStrokes) {
  Start();
  OpenPattern(400, 300);
  Trigger("Negative1");
  OpenWand();
  const TBitmap base = AltBackupBmp;
  const TBitmap empty(400, 300);
  ClickAt(100, 100);
  ASSERT_FALSE(EffectBmp.SamePixels(empty));
  ChooseEffect(7);  // Negative: the picture as it was opened, here
  EXPECT_TRUE(EffectBmp.SamePixels(empty));
  TBitmap negative = base;
  PF::Invert(negative);
  EXPECT_TRUE(ViewBmp.SamePixels(negative));
  ClickAt(100, 100);
  ASSERT_FALSE(EffectBmp.SamePixels(empty));
  Press(FormRecoverywand->QorvShadowButton1);
  EXPECT_TRUE(EffectBmp.SamePixels(empty));
  EXPECT_TRUE(ViewBmp.SamePixels(negative));
  EXPECT_EQ(FormRecoverywand->EffectChoice(), 7);
}

TEST_F(RecoveryWandTest, CancelAndCloseBoxLeaveThePictureAndRefitTheDisplay) {
  Start();
  OpenPattern(1500, 1100);
  const TBitmap full = FullBmp, view = ViewBmp;
  const int states = UndoStates();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    OpenWand();
    ClickAt(100, 100);
    if (way == 0)
      Press(FormRecoverywand->QorvShadowButton3);
    else
      FormRecoverywand->close();
    QApplication::processEvents();
    EXPECT_FALSE(FormRecoverywand->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(FullBmp.SamePixels(full));
    EXPECT_TRUE(ViewBmp.SamePixels(view));
    EXPECT_EQ(UndoStates(), states);
    for (const TBitmap* b : {&BackupBmp, &EffectBmp, &AltBackupBmp, &ScratchBmp})
      EXPECT_LE(b->Width(), 1);
  }
}

// OK works on copies: a failure after the effect is made (the unedited picture can't be read
// back) leaves the picture, the undo ring and the display as they were.
TEST_F(RecoveryWandTest, OkThatFailsHalfWayLeavesThePictureWhole) {
  fake_.memory = uint64_t(8) << 20;  // the unedited copy waits on disk
  Start();
  OpenPattern(400, 300);
  const TBitmap full = FullBmp, view = ViewBmp;
  const int states = UndoStates();
  OpenWand();
  ChooseEffect(7);  // Negative: half an effect would show everywhere
  ClickAt(100, 100);
  fs::remove(OriginalPicture.SpillFile());
  Press(FormRecoverywand->QorvShadowButton2);
  EXPECT_TRUE(FullBmp.SamePixels(full));
  EXPECT_TRUE(ViewBmp.SamePixels(view));
  EXPECT_EQ(UndoStates(), states);
  EXPECT_FALSE(FormRecoverywand->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("original.bmp"), std::string::npos) << fake_.Errors()[0];
}

// A texture that is missing is told; the window stays open with its effect and strokes, and
// goes on painting after the main window was resized under it.
TEST_F(RecoveryWandTest, AMissingEffectPictureKeepsTheWindowAndItsStrokes) {
  ProvideResources();
  fs::remove(Path("source/texture/Brick C.ssl"));
  Start();
  OpenPattern(400, 300);
  OpenWand();
  ChooseEffect(7);
  ClickAt(100, 100);
  const TBitmap mask = EffectBmp, view = ViewBmp;
  QTest::mouseClick(FormRecoverywand->RRdbtn[16], Qt::LeftButton, {}, QPoint(5, 8));
  QApplication::processEvents();
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("brick c.ssl"), std::string::npos) << fake_.Errors()[0];
  EXPECT_TRUE(FormRecoverywand->isVisible());
  EXPECT_EQ(FormRecoverywand->EffectChoice(), 7);
  EXPECT_TRUE(FormRecoverywand->RRdbtn[6]->Checked());
  EXPECT_FALSE(FormRecoverywand->RRdbtn[16]->Checked());
  EXPECT_TRUE(EffectBmp.SamePixels(mask));
  EXPECT_TRUE(ViewBmp.SamePixels(view));

  form_->resize(900, 650);
  QApplication::processEvents();
  ClickAt(300, 200);
  EXPECT_EQ(MaskAt(EffectBmp, 300, 200), MaskAt(EffectBmp, 100, 100));
  EXPECT_EQ(ViewBmp.Width(), 400);
}

TEST_F(RecoveryWandTest, WithoutTheUneditedPictureItSaysSoAndStaysShut) {
  Start();
  // Memory so short that the unedited copy waits on disk.
  fake_.memory = uint64_t(8) << 20;
  OpenPattern(400, 300);
  ASSERT_TRUE(OriginalPicture.OnDisk());
  const TBitmap full = FullBmp;
  // Read back from its file, it works as from memory.
  OpenWand();
  EXPECT_TRUE(BackupBmp.SamePixels(full));
  Press(FormRecoverywand->QorvShadowButton3);

  struct Case {
    const char* name;
    void (*lose)();
  } cases[] = {
      {"spill file gone", [] { fs::remove(OriginalPicture.SpillFile()); }},
      {"nothing kept", [] { OriginalPicture.Release(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.messages.clear();
    c.lose();
    Trigger("RecoveryWand");
    EXPECT_FALSE(FormRecoverywand->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    ASSERT_EQ(fake_.Errors().size(), 1u);
    EXPECT_NE(fake_.Errors()[0].find("as it was opened"), std::string::npos) << fake_.Errors()[0];
    EXPECT_TRUE(FullBmp.SamePixels(full));
    EXPECT_FALSE(form_->Animate1()->isVisible());
  }
}

TEST_F(RecoveryWandTest, ShotOverAPhoto) {
  ProvideResources();
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  OpenWand();
  // Sketch over the picture, the house and the sun painted back, the brush over the lake.
  ChooseEffect(11);
  SetBrush(25);
  const int w = ViewBmp.Width(), h = ViewBmp.Height();
  for (int i = 0; i < 3; ++i) ClickAt(w * 44 / 100, h * 60 / 100);
  for (int i = 0; i < 3; ++i) ClickAt(w * 72 / 100, h * 28 / 100);
  MoveTo(0, 0);
  MoveTo(w * 30 / 100, h * 82 / 100);
  QApplication::processEvents();
  EXPECT_TRUE(
      SaveWindowShot(*form_, *FormRecoverywand, BuildFolder() + "window-recovery-wand.png"));
  Press(FormRecoverywand->QorvShadowButton3);
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
