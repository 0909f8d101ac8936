// The animation painter without a window: loop counts, stopping, speed 0, and the first frame
// on the canvas when Draw returns. Events of a threaded painter run on its own thread here
// (there is no application object), so counters are atomic.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "formats/GIFImage.h"
#include "tests/TestSupport.h"
#include "tests/formats/GifTestSupport.h"

namespace {

using namespace gif_fixtures;

// Three 2 x 2 frames of colours 1, 2, 3 over a 4-colour screen, each with a graphic control
// extension of the given delay; a looping extension in front of the first when loops >= 0.
std::vector<uint8_t> Animation(int loops, int delay = 1) {
  TGifBytes g;
  g.Header(2, 2);
  if (loops >= 0) g.Looping(loops);
  for (int colour = 1; colour <= 3; ++colour) {
    g.Add({'!', 0xF9, 4, 0x04}).Word(delay).Add({0, 0});
    g.Descriptor(0, 0, 2, 2)
        .Codes(2, {{4, 3}, {colour, 3}, {colour, 3}, {colour, 3}, {colour, 4}, {5, 4}});
  }
  return g.Trailer().B;
}

struct TCounter {
  std::atomic<int> Paints{0}, Loops{0}, Ends{0};
  void Attach(TGIFImage& image) {
    image.OnPaint = [this](void*) { ++Paints; };
    image.OnLoop = [this](void*) { ++Loops; };
    image.OnEndPaint = [this](void*) { ++Ends; };
  }
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

TEST(GifPainter, LoopCountIsTheNumberOfPasses) {
  struct TCase {
    int Loops;  // -1: no looping extension
    unsigned Extra;
    int Passes;
  };
  const TCase cases[] = {{-1, gdLoop, 1}, {1, gdLoop, 1}, {2, gdLoop, 2},
                         {3, gdLoop, 3},  {0, gdLoop, 1}, {3, 0, 1}};
  for (const TCase& c : cases) {
    TWarnedImage w;
    w.Load(Animation(c.Loops));
    TCounter n;
    n.Attach(w.Image);
    w.Image.DrawOptions = gdAnimate | gdDirectDraw | c.Extra;
    w.Image.AnimationSpeed = 1000;
    TBitmap target(2, 2);
    w.Image.Draw(target.Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(n.Paints.load(), 3 * c.Passes) << "loops " << c.Loops;
    EXPECT_EQ(n.Loops.load(), c.Passes - 1) << "loops " << c.Loops;
    EXPECT_EQ(n.Ends.load(), 1);
    EXPECT_FALSE(w.Image.Painting());
  }
}

TEST(GifPainter, FrameDelaysAndWaits) {
  struct TCase {
    int Delay;  // -1: no graphic control extension
    bool Threaded;
    int Units;
  };
  const TCase cases[] = {{-1, true, 10}, {0, true, 10},   {1, true, 3},        {2, false, 3},
                         {3, true, 3},   {57, false, 57}, {2000, false, 1000}, {2000, true, 2000}};
  for (const TCase& c : cases) {
    TGIFImage image;
    auto* f = new TGIFSubImage(&image);
    image.Add(f);
    if (c.Delay >= 0) {
      auto* gce = new TGIFGraphicControlExtension(f);
      f->Extensions().Add(gce);
      gce->SetDelay(c.Delay);
    }
    EXPECT_EQ(TGIFPainter::FrameDelay(*f, c.Threaded), c.Units) << c.Delay;
  }
  // One unit is 10 ms; the speed scales it, the lateness is taken off first.
  EXPECT_EQ(TGIFPainter::WaitTime(3, 0, 100), 30);
  EXPECT_EQ(TGIFPainter::WaitTime(10, 0, 200), 50);
  EXPECT_EQ(TGIFPainter::WaitTime(10, 20, 100), 80);
  EXPECT_EQ(TGIFPainter::WaitTime(10, 0, 50), 200);
  EXPECT_EQ(TGIFPainter::WaitTime(1, 500, 100), 0);
}

TEST(GifPainter, ThreadedEndlessLoopStopsWhenTheImageGoes) {
  TCounter n;
  {
    TWarnedImage w;
    w.Load(Animation(0));
    n.Attach(w.Image);
    w.Image.DrawOptions = gdThreaded | gdAnimate | gdLoop | gdDirectDraw;
    w.Image.AnimationSpeed = 1000;
    TBitmap target(2, 2);
    w.Image.Draw(target.Canvas(), Rect(0, 0, 2, 2));
    EXPECT_TRUE(WaitFor([&] { return n.Paints.load() > 9; }));
    EXPECT_TRUE(w.Image.Painting());
  }
  // The destructor returned only after the painter had ended: nothing paints any more, and no
  // event follows a stop request.
  const int painted = n.Paints.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(n.Paints.load(), painted);
  EXPECT_EQ(n.Ends.load(), 0);
}

TEST(GifPainter, SpeedZeroHoldsTheFirstFrameUntilStopped) {
  TWarnedImage w;
  w.Load(Animation(0, 2));
  TCounter n;
  n.Attach(w.Image);
  w.Image.DrawOptions = gdThreaded | gdAnimate | gdLoop | gdDirectDraw;
  w.Image.AnimationSpeed = 0;
  TBitmap target(2, 2);
  w.Image.Draw(target.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_TRUE(WaitFor([&] { return n.Paints.load() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(n.Paints.load(), 1);
  w.Image.StopDraw();
  EXPECT_FALSE(w.Image.Painting());
  EXPECT_EQ(n.Ends.load(), 0);  // no event once stopping was asked for
}

TEST(GifPainter, NegativeSpeedCanStillBeStopped) {
  TWarnedImage w;
  w.Load(Animation(0, 2));
  w.Image.DrawOptions = gdThreaded | gdAnimate | gdLoop | gdDirectDraw;
  w.Image.AnimationSpeed = -5;
  TBitmap target(2, 2);
  w.Image.Draw(target.Canvas(), Rect(0, 0, 2, 2));
  w.Image.Clear();
  EXPECT_FALSE(w.Image.Painting());
}

TEST(GifPainter, DrawReturnsWithTheFirstFrameOnTheCanvas) {
  TWarnedImage w;
  w.Load(Animation(0, 50));
  ASSERT_EQ(w.Image.DrawOptions, GIFDefaultDrawOptions);
  TBitmap canvas = Flat(6, 6, clLime);
  w.Image.Draw(canvas.Canvas(), Rect(1, 1, 5, 5));  // scaled 2x
  EXPECT_TRUE(w.Image.Painting());
  const std::vector<uint8_t> colour1 = {40, 40, 40};
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(Px(canvas, x, y), colour1) << x << "," << y;
  EXPECT_EQ(Px(canvas, 0, 0), Px(clLime));
  EXPECT_EQ(Px(canvas, 5, 5), Px(clLime));
}

}  // namespace

// An event handler runs while its painter waits for it to return, so a handler that stops,
// clears or frees its own image must not wait for that painter to end: it would wait forever.
// The painter ends on its own afterwards and touches the image no more.
TEST(GifPainter, HandlerMayStopClearOrFreeItsOwnImage) {
  enum TAction { aStop, aClear, aFree };
  for (TAction action : {aStop, aClear, aFree}) {
    auto* w = new TWarnedImage;
    w->Load(Animation(0));
    w->Image.DrawOptions = gdThreaded | gdAnimate | gdLoop | gdDirectDraw;
    w->Image.AnimationSpeed = 1000;
    std::atomic<int> paints{0};
    std::atomic<bool> returned{false};
    TGIFImage* image = &w->Image;
    w->Image.OnPaint = [&, image](void*) {
      if (++paints != 2) return;
      if (action == aStop) image->StopDraw();
      if (action == aClear) image->Clear();
      if (action == aFree) delete w;
      returned = true;
    };
    TBitmap target(2, 2);
    w->Image.Draw(target.Canvas(), Rect(0, 0, 2, 2));
    ASSERT_TRUE(WaitFor([&] { return returned.load(); })) << "action " << action;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(paints.load(), 2) << "action " << action;  // the painter ended
    if (action != aFree) {
      EXPECT_FALSE(w->Image.Painting());
      delete w;
    }
  }
}

// The own painter paints into the image's cached picture; whatever frees that picture (a new
// size, a frame added) stops the painter first, so it never paints into freed memory.
TEST(GifPainter, FreeingTheCachedPictureStopsTheOwnPainter) {
  for (int step = 0; step < 3; ++step) {
    TWarnedImage w;
    w.Load(Animation(0));
    w.Image.AnimationSpeed = 1000;
    TCounter n;
    n.Attach(w.Image);
    TBitmap canvas(2, 2);
    w.Image.Draw(canvas.Canvas(), Rect(0, 0, 2, 2));
    ASSERT_TRUE(w.Image.Painting());
    ASSERT_TRUE(WaitFor([&] { return n.Paints.load() > 3; }));
    if (step == 0) w.Image.SetWidth(5);
    if (step == 1) w.Image.SetHeight(5);
    if (step == 2) w.Image.AddGraphic(Flat(2, 2, clRed));
    EXPECT_FALSE(w.Image.Painting()) << "step " << step;
    const int painted = n.Paints.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(n.Paints.load(), painted) << "step " << step;
  }
}
