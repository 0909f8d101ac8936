// The effect preview panel: thumbnail sizes, live and stock fills, the art cache, rows shown per
// family, the scroll thumb and the click dispatch.
#include <QtTest/qtestspontaneevent.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "app/EffectPreviewPanel.h"
#include "app/tools/UnitCrop.h"
#include "app/tools/UnitLevel.h"
#include "controls/GradientPanel.h"
#include "controls/ImgBtn.h"
#include "controls/ShadowBtn2.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/qt/Animate.h"
#include "tests/app/AppFixture.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

class PreviewPanelTest : public AppFixture {
 protected:
  TEffectPreviewPanel* Panel() const { return form_->PanelRight(); }
  const TBitmap& Shown(int i) const { return Panel()->img[i]->Picture(); }

  void SendMouse(QWidget* w, QEvent::Type type, int y) {
    const QPointF local(5, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // The wheel turned over a widget of the panel by Delta (120 a notch, up positive), as the
  // window system delivers it: to the widget under the mouse, passed on to its parents until one
  // takes it.
  static void Wheel(QWidget* w, int Delta) {
    const QPointF local(w->width() / 2, w->height() / 2);
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, Delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::instance()->notify(w, &e);
  }
  // The sheet stands where the thumb puts it.
  void ExpectSheetFollowsThumb() {
    EXPECT_EQ(Panel()->PanelMove->y(),
              static_cast<int>(std::nearbyint((20 - Panel()->ImgBtnTrack->y()) * ScrollRatio)));
  }
};

TEST(TrackTest, TileTrackImageKeepsTheEndsAndRepeatsTheMiddle) {
  const TBitmap src = Pattern(20, 60);
  auto sameRow = [](const TBitmap& a, int ya, const TBitmap& b, int yb) {
    return std::equal(a.ScanLine(ya), a.ScanLine(ya) + 3 * a.Width(), b.ScanLine(yb));
  };
  struct Case {
    int h;
    std::vector<std::pair<int, int>> rows;  // (destination row, source row)
  } cases[] = {
      {60, {{0, 0}, {30, 30}, {59, 59}}},
      // Taller: top 20 and bottom 20 rows of the source at the ends, rows 20..39 repeated between.
      {130, {{0, 0}, {19, 19}, {20, 20}, {41, 21}, {109, 29}, {110, 40}, {129, 59}}},
      // Shorter: the source's top rows, its bottom 20 rows last.
      {30, {{0, 0}, {9, 9}, {10, 40}, {29, 59}}},
      {12, {{0, 48}, {11, 59}}},
  };
  for (const Case& c : cases) {
    TBitmap dst;
    TileTrackImage(src, dst, c.h);
    ASSERT_EQ(dst.Width(), 20);
    ASSERT_EQ(dst.Height(), c.h);
    for (auto [d, s] : c.rows)
      EXPECT_TRUE(sameRow(dst, d, src, s)) << c.h << ": " << d << "<-" << s;
  }
  // A picture too short for a middle band, and a height of 0, still give a picture.
  TBitmap dst;
  TileTrackImage(Pattern(20, 10), dst, 100);
  EXPECT_EQ(dst.Height(), 100);
  TileTrackImage(src, dst, 0);
  EXPECT_EQ(dst.Height(), 1);
}

TEST(TrackTest, ThumbHeightShowsTheVisiblePartOfTheSheet) {
  EXPECT_EQ(TrackThumbHeight(8, 679, 523), 523 * 679 / 1122);
  EXPECT_EQ(TrackThumbHeight(8, 679, 523), 316);
  EXPECT_EQ(TrackThumbHeight(5, 2000, 523), 523);  // all visible: the whole track
  EXPECT_EQ(TrackThumbHeight(8, 0, 523), 1);
}

TEST_F(PreviewPanelTest, ThumbnailIs118OnTheLongerSideAndCentredInItsFrame) {
  Start();
  struct Case {
    int w, h, tw, th;
  } cases[] = {{600, 800, 88, 118}, {800, 600, 118, 88}, {118, 118, 118, 118}, {300, 2, 118, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    form_->resize(1400, 1000);
    QApplication::processEvents();
    OpenPattern(c.w, c.h, "p" + std::to_string(c.w) + ".bmp");
    ASSERT_EQ(ViewBmp.Width(), c.w);
    EXPECT_EQ(ThumbSourceBmp.Width(), c.tw);
    EXPECT_EQ(ThumbSourceBmp.Height(), c.th);
    for (TPreviewImage* img : Panel()->img)
      EXPECT_EQ(img->geometry(), QRect((120 - c.tw) / 2, (120 - c.th) / 2, c.tw, c.th));
  }
}

TEST_F(PreviewPanelTest, StockPicturesWithoutDocumentLivePicturesWithOne) {
  Start();
  EXPECT_EQ(EffectPanelCategory, 1);
  EXPECT_EQ(Panel()->img[0]->geometry(), QRect(1, 16, 118, 88));
  EXPECT_EQ(Panel()->Lb[2]->text(), "Olive");
  EXPECT_EQ(Shown(2).Width(), 118);  // the stock picture
  // Clicking a picture without a document does nothing.
  Panel()->ImgClick(2);
  EXPECT_TRUE(FormLevel == nullptr || !FormLevel->isVisible());
  EXPECT_TRUE(fake_.messages.empty());

  OpenPattern(400, 300);
  TBitmap olive = ThumbSourceBmp;
  SE::Olive(olive);
  EXPECT_TRUE(Shown(2).SamePixels(olive));
  TBitmap filter = ThumbSourceBmp;
  SE::ColorFilter(filter, 3);
  PF::BlendBitmaps(filter, ThumbSourceBmp, 153);
  EXPECT_TRUE(Shown(0).SamePixels(filter));
  Panel()->P3->OnClick(Panel()->P3);
  QApplication::processEvents();
  EXPECT_EQ(Panel()->Lb[7]->text(), "Layout");
  TBitmap layout = ThumbSourceBmp;
  tovFX::Tile(ThumbSourceBmp, layout, 2);
  EXPECT_TRUE(Shown(7).SamePixels(layout));
  // Closing the document brings the stock colour family back.
  Trigger("Close1");
  EXPECT_EQ(EffectPanelCategory, 1);
  EXPECT_EQ(Panel()->img[0]->width(), 118);
  EXPECT_EQ(Panel()->img[0]->height(), 88);
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

TEST_F(PreviewPanelTest, ArtPreviewsAreComputedOncePerThumbnail) {
  Start();
  OpenPattern(400, 300);
  EXPECT_TRUE(ArtPreviewsStale);
  Panel()->P2->OnClick(Panel()->P2);
  QApplication::processEvents();
  EXPECT_FALSE(ArtPreviewsStale);
  EXPECT_TRUE(form_->isEnabled());
  TBitmap studio = ThumbSourceBmp;
  SE::DreamStudio(studio, 3);
  ASSERT_TRUE(Shown(0).SamePixels(studio));
  // Mark the cache: a fill that recomputed would not show the mark.
  ArtPreviewBmps[0].ScanLine(0)[0] ^= 0xFF;
  const TBitmap marked = ArtPreviewBmps[0];
  form_->P1Click();
  form_->P2Click();
  EXPECT_TRUE(Shown(0).SamePixels(marked));
  // A turn rebuilds the thumbnail: the next art fill computes again.
  form_->P1Click();
  Trigger("Rotate90CW1");
  EXPECT_TRUE(ArtPreviewsStale);
  form_->P2Click();
  studio = ThumbSourceBmp;
  SE::DreamStudio(studio, 3);
  EXPECT_TRUE(Shown(0).SamePixels(studio));
  EXPECT_EQ(Shown(0).Width(), 88);
  // A ratio crop while the art family is shown makes its previews again from the cut picture.
  Trigger("Crop169");
  EXPECT_FALSE(ArtPreviewsStale);
  studio = ThumbSourceBmp;
  SE::DreamStudio(studio, 3);
  EXPECT_TRUE(Shown(0).SamePixels(studio));
}

// The previews follow the picture now shown through every change, the way back included: a crop
// taken back by Undo must not leave the previews of the cut-out part.
TEST_F(PreviewPanelTest, PreviewsFollowEveryChangeUndoAndRedoIncluded) {
  Start();
  OpenPattern(400, 300);
  const TBitmap opened = ThumbSourceBmp;
  TBitmap cut;
  auto crop = [&] {
    Trigger("Crop1");
    ASSERT_NE(FormCrop, nullptr);
    FormCrop->imgToumingMouseDown(20, 30);
    FormCrop->imgToumingMouseMove(220, 130);
    FormCrop->imgToumingMouseUp(220, 130);
    FormCrop->QorvShadowButton2->Click();
    QApplication::processEvents();
    ASSERT_EQ(FullBmp.Width(), 200);
    cut = ThumbSourceBmp;
  };
  const struct {
    const char* step;
    std::function<void()> run;
    std::function<TBitmap()> thumbnail;
  } steps[] = {
      {"crop", crop, [&] { return cut; }},
      {"undo", [&] { Trigger("Undo1"); }, [&] { return opened; }},
      {"redo", [&] { Trigger("Redo1"); }, [&] { return cut; }},
      {"undo again", [&] { Trigger("Undo1"); }, [&] { return opened; }},
      {"an instant effect", [&] { Trigger("Negative1"); },
       [&] {
         TBitmap t = opened;
         tovFX::Invert(t);
         return t;
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.run();
    EXPECT_TRUE(ThumbSourceBmp.SamePixels(s.thumbnail()));
    TBitmap olive = ThumbSourceBmp;
    SE::Olive(olive);
    EXPECT_TRUE(Shown(2).SamePixels(olive));
    EXPECT_EQ(Panel()->img[2]->size(), QSize(ThumbSourceBmp.Width(), ThumbSourceBmp.Height()));
  }
  EXPECT_EQ(cut.Width(), 118);
  EXPECT_EQ(cut.Height(), 59);
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(PreviewPanelTest, EachFamilyShowsItsRows) {
  Start();
  OpenPattern(200, 150);
  auto visibleRows = [&] {
    int n = 0;
    for (int i = 0; i < 14; ++i) n += Panel()->PL[i]->isVisibleTo(Panel()) ? 1 : 0;
    return n;
  };
  struct Case {
    void (TFormMain::*tab)();
    int entries, rows;
  } cases[] = {{&TFormMain::P1Click, 10, 6},
               {&TFormMain::P3Click, 8, 5},
               {&TFormMain::P2Click, 14, 8},
               {&TFormMain::P1Click, 10, 6}};
  for (const Case& c : cases) {
    (form_.get()->*c.tab)();
    EXPECT_EQ(visibleRows(), c.entries);
    EXPECT_EQ(EffectPanelRows, c.rows);
    for (int i = 0; i < 14; ++i)
      EXPECT_EQ(Panel()->Lb[i]->isVisibleTo(Panel()), i < c.entries) << i;
  }
}

TEST_F(PreviewPanelTest, ThumbDragStopsAtTheTrackEndsAndMovesTheSheet) {
  Start(1006, 706);
  OpenPattern(200, 150);
  form_->P2Click();
  TImgBtn* thumb = Panel()->ImgBtnTrack;
  QWidget* line = Panel()->imgLine;
  const int track = line->height();
  EXPECT_EQ(thumb->height(), TrackThumbHeight(8, form_->height() - 1, track));
  ASSERT_LT(thumb->height(), track);
  EXPECT_DOUBLE_EQ(ScrollRatio,
                   double(8 * 139 + 10 - (form_->height() - 1)) / (track - thumb->height()));
  EXPECT_EQ(thumb->y(), 20);

  SendMouse(thumb, QEvent::MouseButtonPress, 10);
  EXPECT_TRUE(ThumbDragging);
  SendMouse(thumb, QEvent::MouseMove, 10 + 55);
  EXPECT_EQ(thumb->y(), 75);
  EXPECT_EQ(Panel()->PanelMove->y(), static_cast<int>(std::nearbyint(-55 * ScrollRatio)));
  SendMouse(thumb, QEvent::MouseMove, 10 - 500);
  EXPECT_EQ(thumb->y(), 20);
  EXPECT_EQ(Panel()->PanelMove->y(), 0);
  SendMouse(thumb, QEvent::MouseMove, 10 + 5000);
  EXPECT_EQ(thumb->y() + thumb->height(), line->y() + line->height());
  SendMouse(thumb, QEvent::MouseButtonRelease, 10);
  EXPECT_FALSE(ThumbDragging);
  const int top = thumb->y();
  SendMouse(thumb, QEvent::MouseMove, 10 - 100);
  EXPECT_EQ(thumb->y(), top);
  // A new fill goes back to the top.
  form_->P1Click();
  EXPECT_EQ(thumb->y(), 20);
  EXPECT_EQ(Panel()->PanelMove->y(), 0);
}

TEST_F(PreviewPanelTest, TheWheelScrollsTheSheetARowANotchWithinTheTrack) {
  Start(1006, 706);
  OpenPattern(200, 150);
  form_->P2Click();
  TImgBtn* thumb = Panel()->ImgBtnTrack;
  QWidget* line = Panel()->imgLine;
  ASSERT_LT(thumb->height(), line->height());
  // Over a picture, a caption or the sheet around them: one notch down is one row further.
  const struct {
    const char* over;
    QWidget* widget;
  } places[] = {{"picture", Panel()->img[2]},
                {"caption", Panel()->Lb[5]},
                {"sheet", Panel()->PanelMove},
                {"thumb", thumb}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.over);
    form_->P2Click();  // back to the top
    Wheel(p.widget, -120);
    EXPECT_GT(thumb->y(), 20);
    EXPECT_NEAR(Panel()->PanelMove->y(), -140, ScrollRatio);
    ExpectSheetFollowsThumb();
    Wheel(p.widget, 120);
    EXPECT_EQ(thumb->y(), 20);
    EXPECT_EQ(Panel()->PanelMove->y(), 0);
  }
  // A fine wheel's eighths of a notch add up to the notch.
  for (int i = 0; i < 8; ++i) Wheel(Panel()->img[0], -15);
  EXPECT_NEAR(Panel()->PanelMove->y(), -140, ScrollRatio);
  ExpectSheetFollowsThumb();
  // The ends of the track hold.
  for (int i = 0; i < 20; ++i) Wheel(Panel()->img[0], -120);
  EXPECT_EQ(thumb->y() + thumb->height(), line->y() + line->height());
  ExpectSheetFollowsThumb();
  for (int i = 0; i < 20; ++i) Wheel(Panel()->img[0], 120);
  EXPECT_EQ(thumb->y(), 20);
  EXPECT_EQ(Panel()->PanelMove->y(), 0);
}

// The previews made again after the picture changed are the same family: the sheet stays where
// the user scrolled it, so the picture just clicked is still in view. Another family starts at
// the top.
TEST_F(PreviewPanelTest, ARefreshKeepsTheSheetWhereItWasScrolled) {
  Start(1006, 706);
  OpenPattern(200, 150);
  form_->P1Click();
  TImgBtn* thumb = Panel()->ImgBtnTrack;
  ASSERT_LT(thumb->height(), Panel()->imgLine->height());
  Wheel(Panel()->img[6], -120);
  const int thumbTop = thumb->y(), sheetTop = Panel()->PanelMove->y();
  ASSERT_GT(thumbTop, 20);
  ASSERT_LT(sheetTop, 0);
  QWidget* negative = Panel()->img[7];  // colour family, row 4: applied at once
  const struct {
    const char* step;
    std::function<void()> run;
    int undoStates;
  } steps[] = {
      {"a click on a picture further down",
       [&] {
         SendMouse(negative, QEvent::MouseButtonPress, 5);
         SendMouse(negative, QEvent::MouseButtonRelease, 5);
       },
       2},
      {"undo", [&] { Trigger("Undo1"); }, 1},
      {"redo", [&] { Trigger("Redo1"); }, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    const TBitmap before = ThumbSourceBmp;
    s.run();
    QApplication::processEvents();
    EXPECT_EQ(UndoStates(), s.undoStates);
    EXPECT_FALSE(ThumbSourceBmp.SamePixels(before));  // the previews were made again
    TBitmap olive = ThumbSourceBmp;
    SE::Olive(olive);
    EXPECT_TRUE(Shown(2).SamePixels(olive));
    EXPECT_EQ(thumb->y(), thumbTop);
    EXPECT_EQ(Panel()->PanelMove->y(), sheetTop);
    ExpectSheetFollowsThumb();
  }
  EXPECT_TRUE(fake_.messages.empty());
  // Another family starts at the top.
  form_->P2Click();
  EXPECT_EQ(thumb->y(), 20);
  EXPECT_EQ(Panel()->PanelMove->y(), 0);
}

TEST_F(PreviewPanelTest, ThumbPicturesAreRebuiltFromTheOriginals) {
  Start();
  form_->ImgBtnTrackResize(5);
  const TBitmap first = Panel()->ImgBtnTrack->Pic();
  form_->ImgBtnTrackResize(30);  // a short thumb
  form_->ImgBtnTrackResize(5);
  EXPECT_TRUE(Panel()->ImgBtnTrack->Pic().SamePixels(first));
  EXPECT_EQ(Panel()->ImgBtnTrack->PicDown().Height(), first.Height());
}

TEST_F(PreviewPanelTest, ScrollArrowsKeepTheirPictureWhenHoveredOrPressed) {
  Start();
  for (TImgBtn* arrow : {Panel()->ImgBtnArrowUp, Panel()->ImgBtnArrowDown}) {
    SCOPED_TRACE(arrow->objectName().toStdString());
    const QImage rest = arrow->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), arrow->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(arrow, &enter);
    EXPECT_EQ(arrow->grab().toImage(), rest);
    SendMouse(arrow, QEvent::MouseButtonPress, 5);
    EXPECT_EQ(arrow->grab().toImage(), rest);
    SendMouse(arrow, QEvent::MouseButtonRelease, 5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(arrow, &leave);
  }
}

TEST_F(PreviewPanelTest, ClickRunsTheEntrysCommandButNotWhileFilling) {
  Start();
  OpenPattern(300, 200);
  Panel()->ImgClick(2);  // colour family: Olive
  ASSERT_NE(FormLevel, nullptr);
  EXPECT_TRUE(FormLevel->isVisible());
  EXPECT_EQ(FormLevel->windowTitle(), "Olive");
  FormLevel->BtnCancel->Click();
  QApplication::processEvents();
  EXPECT_TRUE(form_->isEnabled());

  form_->P3Click();
  const TBitmap before = FullBmp;
  Panel()->ImgClick(0);  // deform: mirror right, at once
  TBitmap mirrored = before;
  tovFX::MirrorRight(mirrored);
  EXPECT_TRUE(FullBmp.SamePixels(mirrored));
  EXPECT_EQ(UndoStates(), 2);

  // A click that arrives while the art previews are being made is dropped, and so is a second
  // fill: the main window stays disabled until the first fill ends.
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    clicked = true;
    Panel()->ImgClick(1);  // would be the mirror left of the deform family
    form_->P3Click();
    form_->P2Click();
    EXPECT_FALSE(form_->isEnabled());
  });
  form_->P2Click();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_EQ(Panel()->Lb[0]->text(), "Dream studio");
  EXPECT_TRUE(FullBmp.SamePixels(mirrored));
  EXPECT_EQ(UndoStates(), 2);
  EXPECT_FALSE(FormLevel->isVisible());
  EXPECT_EQ(EffectPanelCategory, 2);
  // Rows 6 and 7 always run their art command.
  Panel()->ImgClick(13);  // Add noise
  EXPECT_TRUE(FormLevel->isVisible());
  EXPECT_EQ(FormLevel->windowTitle(), "Add Noise");
  FormLevel->close();
  QApplication::processEvents();
  EXPECT_TRUE(form_->isEnabled());
}

// Only a press and a release on the same picture is a click: the release that ends a double-click
// in a dialog closed over the panel, or a press that began elsewhere, runs nothing.
TEST_F(PreviewPanelTest, AReleaseWithoutItsPressOnThePictureRunsNothing) {
  Start();
  OpenPattern(300, 200);
  form_->P3Click();
  const TBitmap before = FullBmp;
  QWidget* mirror = Panel()->img[0];  // deform: mirror right, at once
  SendMouse(mirror, QEvent::MouseButtonRelease, 5);
  QApplication::processEvents();
  EXPECT_TRUE(FullBmp.SamePixels(before));
  EXPECT_EQ(UndoStates(), 1);
  SendMouse(mirror, QEvent::MouseButtonPress, 5);
  SendMouse(mirror, QEvent::MouseButtonRelease, 5);
  QApplication::processEvents();
  TBitmap mirrored = before;
  tovFX::MirrorRight(mirrored);
  EXPECT_TRUE(FullBmp.SamePixels(mirrored));
  EXPECT_EQ(UndoStates(), 2);
  // The press was used up by that click.
  SendMouse(mirror, QEvent::MouseButtonRelease, 5);
  QApplication::processEvents();
  EXPECT_EQ(UndoStates(), 2);
}

TEST_F(PreviewPanelTest, MissingMaskDuringTheArtFillIsReportedAndTheWindowStaysUsable) {
  ProvideResources();
  std::filesystem::remove(Path("source/lomo.ssl"));
  Start();
  OpenPattern(300, 200);
  Panel()->P2->OnClick(Panel()->P2);
  QApplication::processEvents();
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("lomo.ssl"), std::string::npos);
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_FALSE(form_->Animate1()->isVisible());
  EXPECT_TRUE(ArtPreviewsStale);  // not cached: the next art fill tries again
  EXPECT_TRUE(Shown(10).Empty());
  EXPECT_FALSE(Shown(11).Empty());  // the other previews are there
  EXPECT_EQ(Panel()->Lb[13]->text(), "Add noise");
  EXPECT_EQ(UndoStates(), 1);
}

}  // namespace
