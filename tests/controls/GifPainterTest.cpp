// The threaded animation painter inside a running application: its steps and events run on the
// user-interface thread through blocking queued calls, Draw returns with the first frame on the
// canvas, and freeing the image stops the painter while its calls wait for that thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "formats/GIFImage.h"
#include "platform/Picture.h"
#include "platform/Threads.h"
#include "tests/QtTestSupport.h"
#include "tests/TestSupport.h"

namespace {

const std::string kSuite = std::string(VEMLA_TESTDATA) + "/gifsuite/";

class GifPainterGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(GifPainterGui, EventsRunOnTheInterfaceThread) {
  std::atomic<int> paints{0}, elsewhere{0};
  {
    TGIFImage image;
    image.LoadFromFile(kSuite + "animated_loop.gif");
    image.AnimationSpeed = 2000;
    image.OnPaint = [&](void*) {
      ++paints;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++elsewhere;
    };
    TBitmap canvas(image.Width(), image.Height());
    image.Draw(canvas.Canvas(), Rect(0, 0, canvas.Width(), canvas.Height()));
    EXPECT_GE(paints.load(), 1);
    EXPECT_TRUE(image.Painting());
    // Frames follow only while the interface thread lets the painter's calls run.
    for (int i = 0; i < 500 && paints.load() < 6; ++i) {
      ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(paints.load(), 6);
  }  // freed while the painter may be waiting for this thread
  EXPECT_EQ(elsewhere.load(), 0);
}

// A handler runs on this thread while the painter's thread waits for it: stopping or freeing
// the image from there must not wait for that painter, or both threads would wait for ever.
TEST_F(GifPainterGui, HandlerOnTheInterfaceThreadMayStopOrFreeTheImage) {
  for (const bool free : {false, true}) {
    auto* image = new TGIFImage;
    image->LoadFromFile(kSuite + "animated_loop.gif");
    image->AnimationSpeed = 2000;
    std::atomic<int> paints{0};
    std::atomic<bool> returned{false};
    image->OnPaint = [&, image](void*) {
      if (++paints != 2) return;
      if (free)
        delete image;
      else
        image->StopDraw();
      returned = true;
    };
    TBitmap canvas(image->Width(), image->Height());
    image->Draw(canvas.Canvas(), Rect(0, 0, canvas.Width(), canvas.Height()));
    for (int i = 0; i < 1000 && !returned; ++i) {
      ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(returned.load()) << "free " << free;
    for (int i = 0; i < 20; ++i) {
      ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(paints.load(), 2) << "free " << free;
    if (!free) {
      EXPECT_FALSE(image->Painting());
      delete image;
    }
  }
}

// A painter without a thread of its own runs inside Draw and lets pending events run while it
// waits; an event that stops or clears the image then cannot wait for that painter, which is
// further down the same call stack. Draw returns instead of hanging.
TEST_F(GifPainterGui, EventDuringAnUnthreadedAnimationMayStopOrClearTheImage) {
  for (const bool clear : {false, true}) {
    TGIFImage image;
    image.LoadFromFile(kSuite + "animated_loop.gif");
    image.DrawOptions = gdAnimate | gdLoop | gdLoopForever | gdDirectDraw;
    std::atomic<int> paints{0};
    // The first frame posts the event; the wait before the second lets it run.
    image.OnPaint = [&](void*) {
      if (++paints != 1) return;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [&] {
            if (clear)
              image.Clear();
            else
              image.StopDraw();
          },
          Qt::QueuedConnection);
    };
    TBitmap canvas(image.Width(), image.Height());
    image.Draw(canvas.Canvas(), Rect(0, 0, canvas.Width(), canvas.Height()));
    EXPECT_EQ(paints.load(), 1) << "clear " << clear;
    EXPECT_FALSE(image.Painting()) << "clear " << clear;
  }
}

TEST_F(GifPainterGui, OpeningAnAnimatedGifGivesItsFirstFrame) {
  RegisterGifFormat();
  TBitmap bmp;
  LoadPictureFile(kSuite + "animated_transparent_loop.gif", bmp);
  ASSERT_EQ(bmp.Width(), 100);
  // The first frame is a solid square over a transparent screen: both must show.
  int white = 0, other = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const auto p = Px(bmp, x, y);
      (p == Px(clWhite) ? white : other)++;
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(other, 0);
}

TEST_F(GifPainterGui, SynchronizeFromAWorkerRunsOnTheInterfaceThread) {
  bool onMain = false;
  std::thread worker([&] { Synchronize([&] { onMain = InMainThread(); }); });
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    worker.join();
    done = true;
  });
  while (!done) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  watcher.join();
  EXPECT_TRUE(onMain);
  EXPECT_THROW(Synchronize([] { throw Exception("x"); }), Exception);
}

}  // namespace
