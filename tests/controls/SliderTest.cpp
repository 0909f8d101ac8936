#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <climits>
#include <memory>
#include <vector>

#include "controls/tovTracker.h"
#include "tests/QtTestSupport.h"

namespace {

// A slider as the adjust windows show it: 260 x 20, thumb 26 x 20, range -100..101.
class SliderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    s = std::make_unique<TtovTracker>();
    s->SetTumbWidth(26);
    s->SetTumbHeight(20);  // accepted at the default height of 24, before the window sizes it
    s->SetTrackHeight(6);
    s->resize(260, 20);
    QObject::connect(s.get(), &TtovTracker::onChangedValue, [this](TtovTracker* sender, int v) {
      EXPECT_EQ(sender, s.get());
      events.push_back(v);
    });
  }

  void Range(int lo, int hi, int value) {
    s->SetMinimum(lo);
    s->SetMaximum(hi);
    s->SetValue(value);
  }

  void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local(x, y);
    QMouseEvent e(type, local, s->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(s.get(), &e);
  }
  void Press(int x, int y) { Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
  void Release(int x, int y) { Send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, {}); }
  void Drag(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
  void Hover(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }

  QImage Render() { return s->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  std::unique_ptr<TtovTracker> s;
  std::vector<int> events;
};

TEST_F(SliderTest, StartsWithItsDefaults) {
  TtovTracker t;
  EXPECT_EQ(t.width(), 150);
  EXPECT_EQ(t.height(), 24);
  EXPECT_EQ(t.Minimum(), 0);
  EXPECT_EQ(t.Maximum(), 100);
  EXPECT_EQ(t.Value(), 0);
  EXPECT_EQ(t.Orientation(), TttbOrientation::ttbHorizontal);
  EXPECT_EQ(t.TumbWidth(), 20);
  EXPECT_EQ(t.TumbHeight(), 16);
  EXPECT_EQ(t.TrackHeight(), 6);
  EXPECT_EQ(t.BackColor(), clSilver);
  EXPECT_EQ(t.TrackColor(), clGray);
  EXPECT_EQ(t.TumbColor(), clSilver);
  EXPECT_TRUE(t.TrackBorder());
  EXPECT_FALSE(t.TumbBorder());
  EXPECT_FALSE(t.BackBorder());
  EXPECT_TRUE(t.ShowCaption());
  EXPECT_FALSE(t.CaptionBold());
  EXPECT_EQ(t.CaptionColor(), clBlack);
  EXPECT_TRUE(t.BackBitmap().Empty());
}

TEST_F(SliderTest, GeometryOfTheAdjustWindowsSlider) {
  Range(-100, 101, 0);
  EXPECT_EQ(s->TrackStart(), 18);
  EXPECT_EQ(s->TrackEnd(), 242);
  EXPECT_EQ(s->ThumbPos(), 129);  // Round(100 / 201 * 224) + 18
  EXPECT_EQ(s->TrackRect(), Rect(18, 7, 242, 13));
  EXPECT_EQ(s->HitRect(), Rect(18, 0, 242, 20));
  EXPECT_EQ(s->ThumbRect(), Rect(116, 0, 142, 20));

  s->SetValue(-100);
  EXPECT_EQ(s->ThumbPos(), 18);
  s->SetValue(101);
  EXPECT_EQ(s->ThumbPos(), 242);
}

TEST_F(SliderTest, ThumbPositionFromValueRoundsHalvesToEven) {
  // Track 15..85 (70 pixels) for 0..100: Value v lies at 15 + 0.7 v.
  s->SetTumbWidth(20);
  s->resize(100, 20);
  struct Case {
    int value, pos;
  } cases[] = {{0, 15}, {5, 19}, {15, 25}, {25, 33}, {35, 39}, {99, 84}, {100, 85}};
  for (const Case& c : cases) {
    s->SetValue(c.value);
    EXPECT_EQ(s->ThumbPos(), c.pos) << "value " << c.value;
  }
}

TEST_F(SliderTest, ValueFromPointerRoundsHalvesToEven) {
  struct Case {
    int lo, hi, x, value;
  } cases[] = {
      {-100, 101, 130, 0},                           // (112 / 224) * 201 - 100 = 0.5
      {-100, 101, 18, -100}, {-100, 101, 241, 100},  // the last pixel inside: 100.1
      {-100, 101, 131, 1},   {0, 100, 46, 12},       // 12.5
      {0, 100, 102, 38},                             // 37.5
      {0, 100, 158, 62},                             // 62.5
      {0, 100, 214, 88},                             // 87.5
      {-100, 0, 46, -88},                            // -87.5
      {-100, 0, 102, -62},                           // -62.5
      {1, 100, 18, 1},
  };
  for (const Case& c : cases) {
    Range(c.lo, c.hi, c.lo);
    Press(c.x, 10);
    Drag(c.x, 10);
    Release(c.x, 10);
    EXPECT_EQ(s->Value(), c.value) << c.lo << ".." << c.hi << " x " << c.x;
    // The thumb follows the pointer, not the rounded value.
    EXPECT_EQ(s->ThumbPos(), c.x);
  }
}

TEST_F(SliderTest, EveryMoveWithTheLeftButtonReportsRepeatsIncluded) {
  Range(-100, 101, 0);
  Press(130, 10);
  Drag(130, 10);
  Drag(130, 11);
  Drag(140, 10);
  Release(140, 10);
  const int at140 = s->Value();
  EXPECT_EQ(events, (std::vector<int>{0, 0, at140}));
  EXPECT_EQ(at140, 9);  // (122 / 224) * 201 - 100 = 9.47
}

TEST_F(SliderTest, OnlyDraggingChangesTheValue) {
  Range(0, 100, 50);
  const int pos = s->ThumbPos();
  // A click on the track without moving.
  Press(30, 10);
  Release(30, 10);
  // Moves without the button.
  Hover(30, 10);
  Hover(200, 10);
  // Keys.
  s->setFocus();
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(s.get(), &press);
  }
  // Another button.
  Send(QEvent::MouseButtonPress, 30, 10, Qt::RightButton, Qt::RightButton);
  Send(QEvent::MouseMove, 40, 10, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(s->Value(), 50);
  EXPECT_EQ(s->ThumbPos(), pos);
  EXPECT_TRUE(events.empty());
}

TEST_F(SliderTest, SettersNeverReport) {
  Range(-100, 101, 0);
  s->SetValue(50);
  s->SetMinimum(60);  // raises Value
  s->SetMaximum(70);
  s->SetMaximum(65);
  s->SetMinimum(-10);
  s->resize(300, 20);
  s->SetTumbWidth(30);
  s->SetOrientation(TttbOrientation::ttbVertical);
  EXPECT_TRUE(events.empty());
}

TEST_F(SliderTest, ValueOutsideTheRangeIsIgnored) {
  Range(0, 100, 40);
  const int pos = s->ThumbPos();
  for (int v : {-1, 101, INT_MIN, INT_MAX}) {
    s->SetValue(v);
    EXPECT_EQ(s->Value(), 40);
    EXPECT_EQ(s->ThumbPos(), pos);
  }
  s->SetValue(100);
  EXPECT_EQ(s->ThumbPos(), s->TrackEnd());
}

TEST_F(SliderTest, RangeEndsPullTheValueIn) {
  Range(0, 100, 50);
  s->SetMaximum(30);
  EXPECT_EQ(s->Value(), 30);
  EXPECT_EQ(s->ThumbPos(), s->TrackEnd());
  s->SetMinimum(-30);
  EXPECT_EQ(s->Value(), 30);
  s->SetMinimum(20);
  EXPECT_EQ(s->Value(), 30);
  s->SetValue(20);
  s->SetMinimum(25);
  EXPECT_EQ(s->Value(), 25);
  EXPECT_EQ(s->ThumbPos(), s->TrackStart());
}

// A form sets Minimum, Maximum and Value one by one, and the range must come out right whatever
// the slider held before.
TEST_F(SliderTest, RangeCanBeSetInEitherOrder) {
  struct Case {
    int lo, hi, value;
  } cases[] = {{-100, 101, 0}, {1, 100, 100}, {150, 300, 200}, {-300, -200, -250}, {0, 1, 1}};
  for (const Case& c : cases) {
    for (bool minFirst : {true, false}) {
      TtovTracker t;
      if (minFirst) {
        t.SetMinimum(c.lo);
        t.SetMaximum(c.hi);
      } else {
        t.SetMaximum(c.hi);
        t.SetMinimum(c.lo);
      }
      t.SetValue(c.value);
      EXPECT_EQ(t.Minimum(), c.lo) << c.lo << ".." << c.hi << (minFirst ? " min first" : "");
      EXPECT_EQ(t.Maximum(), c.hi) << c.lo << ".." << c.hi << (minFirst ? " min first" : "");
      EXPECT_EQ(t.Value(), c.value);
    }
  }
  // The range never closes up: Minimum stays below Maximum.
  TtovTracker t;
  t.SetMinimum(100);
  EXPECT_EQ(t.Minimum(), 100);
  EXPECT_EQ(t.Maximum(), 101);
  t.SetMaximum(-5);
  EXPECT_EQ(t.Minimum(), -6);
  EXPECT_EQ(t.Maximum(), -5);
  EXPECT_EQ(t.Value(), -5);
  t.SetMaximum(INT_MIN);  // no room below
  EXPECT_EQ(t.Maximum(), -5);
}

TEST_F(SliderTest, ExtremeRangeDoesNotOverflow) {
  Range(INT_MIN, INT_MAX, 0);
  EXPECT_EQ(s->ThumbPos(), 130);  // (2^31 / (2^32 - 1)) * 224 + 18 = 130.00000003
  Press(s->TrackEnd() - 1, 10);
  Drag(s->TrackEnd() - 1, 10);
  EXPECT_GT(s->Value(), 2000000000);
  Drag(500, 10);
  EXPECT_EQ(s->Value(), INT_MAX);
}

// A fast drag jumps past the track's end between two moves: the thumb goes to the end, so the
// maximum can be reached at all (inside the track the last pixel gives 100 of 101).
TEST_F(SliderTest, DragPastAnEndReachesIt) {
  Range(-100, 101, 0);
  Press(130, 10);
  Drag(200, 10);
  Drag(400, 10);
  EXPECT_EQ(s->Value(), 101);
  EXPECT_EQ(s->ThumbPos(), 242);
  Drag(-50, 10);
  EXPECT_EQ(s->Value(), -100);
  EXPECT_EQ(s->ThumbPos(), 18);
  Drag(242, 10);
  EXPECT_EQ(s->Value(), 101);
  EXPECT_EQ(events, (std::vector<int>{63, 101, -100, 101}));
}

// A press on the track arms the drag: a flick whose first move already lies past an end still
// takes the thumb there (the press itself moves nothing).
TEST_F(SliderTest, FlickPastAnEndRightAfterThePressReachesIt) {
  struct Case {
    int press, move, value, pos;
  } cases[] = {{240, 300, 101, 242}, {20, -40, -100, 18}, {130, 242, 101, 242}};
  for (const Case& c : cases) {
    Range(-100, 101, 0);
    events.clear();
    Press(c.press, 10);
    EXPECT_EQ(s->Value(), 0);
    Drag(c.move, 10);
    Release(c.move, 10);
    EXPECT_EQ(s->Value(), c.value) << "press " << c.press << " move " << c.move;
    EXPECT_EQ(s->ThumbPos(), c.pos) << "press " << c.press << " move " << c.move;
    EXPECT_EQ(events, (std::vector<int>{c.value}));
  }
}

// A fast drag to an end seldom stays on the track's narrow band: past an end the thumb goes to
// that end wherever the pointer lies across the track.
TEST_F(SliderTest, DragPastAnEndOffTheTrackReachesIt) {
  struct Case {
    int x, y, value, pos;
  } cases[] = {{400, 25, 101, 242},
               {242, -1, 101, 242},
               {300, -40, 101, 242},
               {-20, 40, -100, 18},
               {17, -1, -100, 18}};
  for (const Case& c : cases) {
    Range(-100, 101, 0);
    Press(130, 10);
    Drag(150, 10);
    Drag(c.x, c.y);
    EXPECT_EQ(s->Value(), c.value) << c.x << "," << c.y;
    EXPECT_EQ(s->ThumbPos(), c.pos) << c.x << "," << c.y;
    Release(c.x, c.y);
  }
}

TEST_F(SliderTest, LeavingTheTrackSidewaysOrWithoutADragFreezes) {
  Range(-100, 101, 0);
  // Pressed past the end and moved there: no drag has begun.
  Press(250, 10);
  Drag(255, 10);
  Release(255, 10);
  EXPECT_EQ(s->Value(), 0);
  // A drag that leaves above or below the track stops where it was.
  Press(100, 10);
  Drag(100, 10);
  const int v = s->Value();
  Drag(200, -1);
  Drag(200, 20);
  Drag(241, 25);  // beside the track's last pixel, not past its end
  Drag(18, -1);   // beside its first pixel
  EXPECT_EQ(s->Value(), v);
  EXPECT_EQ(s->ThumbPos(), 100);
  // Back on the track the drag goes on.
  Drag(200, 19);
  EXPECT_EQ(s->ThumbPos(), 200);
  Release(200, 19);
  // After the release a new press past the end starts nothing.
  Press(300, 10);
  Drag(300, 10);
  EXPECT_EQ(s->ThumbPos(), 200);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(SliderTest, VerticalValuesGrowDownward) {
  s->SetOrientation(TttbOrientation::ttbVertical);
  s->resize(20, 260);
  s->SetTumbHeight(26);  // under the height of 260
  s->SetTumbWidth(20);
  Range(-100, 101, 0);
  EXPECT_EQ(s->TrackStart(), 18);
  EXPECT_EQ(s->TrackEnd(), 242);
  EXPECT_EQ(s->ThumbPos(), 129);
  EXPECT_EQ(s->TrackRect(), Rect(7, 18, 13, 242));
  EXPECT_EQ(s->HitRect(), Rect(0, 18, 20, 242));
  EXPECT_EQ(s->ThumbRect(), Rect(0, 116, 20, 142));
  Press(10, 30);
  Drag(10, 30);
  const int high = s->Value();
  Drag(10, 200);
  EXPECT_LT(high, s->Value());
  Drag(10, 130);
  EXPECT_EQ(s->Value(), 0);
  Drag(10, 1000);
  EXPECT_EQ(s->Value(), 101);
}

TEST_F(SliderTest, SizesTooLargeForTheControlAreRefused) {
  s->SetTumbHeight(20);  // the height is 20
  EXPECT_EQ(s->TumbHeight(), 20);
  s->SetTumbHeight(19);
  EXPECT_EQ(s->TumbHeight(), 19);
  s->SetTumbHeight(25);
  EXPECT_EQ(s->TumbHeight(), 19);
  s->SetTrackHeight(20);
  EXPECT_EQ(s->TrackHeight(), 6);
  s->SetTrackHeight(19);
  EXPECT_EQ(s->TrackHeight(), 19);
  // Vertical: the track's thickness is measured against the width.
  TtovTracker v;
  v.SetOrientation(TttbOrientation::ttbVertical);
  v.resize(10, 200);
  v.SetTrackHeight(12);
  EXPECT_EQ(v.TrackHeight(), 6);
  v.SetTrackHeight(9);
  EXPECT_EQ(v.TrackHeight(), 9);
}

TEST_F(SliderTest, ResizeMovesTheThumbWithTheTrack) {
  Range(0, 100, 100);
  s->show();
  s->resize(400, 20);
  EXPECT_EQ(s->TrackEnd(), 382);
  EXPECT_EQ(s->ThumbPos(), 382);
}

TEST_F(SliderTest, TinyControlNeverDividesByZero) {
  // Track start and end meet or cross: there is nowhere to drag to.
  s->resize(36, 20);
  Range(0, 100, 50);
  EXPECT_EQ(s->TrackStart(), s->TrackEnd());
  Press(18, 10);
  Drag(18, 10);
  Drag(40, 10);
  Drag(5, 10);
  s->resize(10, 20);
  Drag(5, 10);
  EXPECT_EQ(s->Value(), 50);
  EXPECT_TRUE(events.empty());
  (void)Render();

  // A drag under way when the control shrinks below the thumb: the pointer has no track to be
  // held to.
  s->resize(260, 20);
  Release(5, 10);
  Press(100, 10);
  Drag(100, 10);
  const int v = s->Value();
  s->resize(10, 20);
  Drag(5, 10);
  Drag(-5, 10);
  Drag(50, 10);
  EXPECT_EQ(s->Value(), v);
  EXPECT_EQ(events.size(), 1u);
}

QRgb Rgb(TColor c) {
  const TColor r = ColorToRGB(c);
  return qRgb(GetRValue(r), GetGValue(r), GetBValue(r));
}

TEST_F(SliderTest, PaintsBackgroundTrackAndRaisedThumb) {
  Range(-100, 101, 0);
  s->SetTumbColor(0xA0CFCF);
  const QImage img = Render();
  EXPECT_EQ(img.pixel(2, 2), Rgb(clSilver));
  // Sunken track: black top and left, highlight bottom and right.
  EXPECT_EQ(img.pixel(40, 7), Rgb(clBlack));
  EXPECT_EQ(img.pixel(18, 10), Rgb(clBlack));
  EXPECT_EQ(img.pixel(40, 12), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(241, 10), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(40, 10), Rgb(clGray));
  // Raised thumb over 116..141 x 0..19.
  EXPECT_EQ(img.pixel(116, 5), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(120, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(141, 5), Rgb(clBlack));
  EXPECT_EQ(img.pixel(120, 19), Rgb(clBlack));
  EXPECT_EQ(img.pixel(117, 2), Rgb(0xA0CFCF));
  // The caption "0" in black somewhere inside the thumb.
  bool dark = false;
  for (int y = 1; y < 19; ++y)
    for (int x = 117; x < 141; ++x) dark |= img.pixel(x, y) == Rgb(clBlack);
  EXPECT_TRUE(dark);

  s->SetShowCaption(false);
  const QImage plain = Render();
  for (int y = 1; y < 19; ++y)
    for (int x = 117; x < 141; ++x) ASSERT_EQ(plain.pixel(x, y), Rgb(0xA0CFCF)) << x << "," << y;
}

TEST_F(SliderTest, BackgroundBitmapIsTiledAndAnEmptyOneIgnored) {
  s->SetShowCaption(false);
  TBitmap tile(7, 5);
  tile.Canvas().Brush.Color = clRed;
  tile.Canvas().FillRect(Rect(0, 0, 7, 5));
  tile.Canvas().SetPixel(0, 0, clBlue);
  s->SetBackBitmap(tile);
  tile.Canvas().SetPixel(1, 0, clBlue);  // the slider keeps its own copy
  QImage img = Render();
  EXPECT_EQ(img.pixel(0, 0), Rgb(clBlue));
  EXPECT_EQ(img.pixel(1, 0), Rgb(clRed));
  EXPECT_EQ(img.pixel(7 * 37, 5 * 3), Rgb(clBlue));  // the last column and row of tiles
  EXPECT_EQ(img.pixel(259, 19), Rgb(clRed));

  s->SetBackBitmap(TBitmap(0, 5));
  img = Render();
  EXPECT_EQ(img.pixel(0, 0), Rgb(clSilver));
}

}  // namespace
