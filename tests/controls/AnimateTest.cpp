/*
 * Tests the Qt animation control against a six-frame AVI clip, which SetUp writes into a fresh
 * temporary directory before each test. The tests cover looping play bounded by StopFrame,
 * painting of the current frame centred in the widget, and a blank, silent control for missing or
 * damaged files.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/Animate.h"
#include "platform/AviClip.h"
#include "tests/QtTestSupport.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class AnimateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    dir_ = tmp_.Path();
    clip_ = (dir_ / "clip.avi").string();
    // Frame f is filled with grey level 10 * f; 20 ms per frame.
    std::vector<TBitmap> frames;
    for (int f = 0; f < 6; ++f) {
      TBitmap b(8, 4);
      // Each row is 8 pixels of 3 bytes, so 24 bytes are filled, and frame 0 is black.
      for (int y = 0; y < 4; ++y) std::fill(b.ScanLine(y), b.ScanLine(y) + 24, uint8_t(10 * f));
      frames.push_back(std::move(b));
    }
    // The 20000 is the per-frame time in microseconds, matching the 20 ms per frame noted above.
    SaveAviClip(clip_, frames, 20000);
  }

  TTempDir tmp_;
  fs::path dir_;
  std::string clip_;
};

TEST_F(AnimateTest, ActiveStartsAndStopsPlayingThroughStopFrame) {
  TAnimate a;
  a.SetStopFrame(2);
  a.SetFileName(clip_);
  EXPECT_EQ(a.FrameCount(), 6);
  EXPECT_FALSE(a.Playing());

  a.SetActive(true);
  EXPECT_TRUE(a.Playing());
  EXPECT_EQ(a.CurrentFrame(), 0);
  // Frames advance, and never past StopFrame: the loop comes back to 0.
  int highest = 0;
  bool wrapped = false;
  int previous = 0;
  QElapsedTimer clock;
  clock.start();
  // The frame is polled every 5 ms for up to 5 s, and a drop in the frame number marks the wrap. A
  // highest frame of 2 shows that StopFrame itself is played.
  while (!wrapped && clock.elapsed() < 5000) {
    QTest::qWait(5);
    const int f = a.CurrentFrame();
    highest = std::max(highest, f);
    wrapped = f < previous;
    previous = f;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(highest, 2);

  a.SetActive(false);
  EXPECT_FALSE(a.Playing());
  const int stoppedAt = a.CurrentFrame();
  // Waiting 100 ms covers five frame periods, so a still-running timer would have moved the frame.
  QTest::qWait(100);
  EXPECT_EQ(a.CurrentFrame(), stoppedAt);
}

TEST_F(AnimateTest, PaintsTheCurrentFrameCentred) {
  TAnimate a;
  a.SetFileName(clip_);
  a.resize(12, 8);
  QImage shot(12, 8, QImage::Format_RGB32);
  shot.fill(Qt::red);
  a.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  // The 8 by 4 frame is centred in the 12 by 8 widget at offset (2,2), so it covers x from 2 to 9
  // and y from 2 to 5. That makes (9,5) its last pixel and (10,6) the first outside.
  EXPECT_EQ(shot.pixel(2, 2), qRgb(0, 0, 0));    // frame 0 is black
  EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));  // outside the centred frame
  EXPECT_EQ(shot.pixel(9, 5), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(10, 6), qRgb(255, 0, 0));
}

TEST_F(AnimateTest, AMissingOrDamagedClipLeavesTheControlBlankAndQuiet) {
  const std::string damaged = (dir_ / "damaged.avi").string();
  // Only a truncated header is written, so this file exists but cannot be read as a clip.
  std::ofstream(damaged) << "RIFF....AVI LIST";
  for (const std::string& name : {(dir_ / "none.avi").string(), damaged}) {
    SCOPED_TRACE(name);
    TAnimate a;
    a.SetFileName(name);
    a.SetActive(true);
    EXPECT_EQ(a.FrameCount(), 0);
    EXPECT_FALSE(a.Playing());
    a.resize(10, 10);
    QImage shot(10, 10, QImage::Format_RGB32);
    shot.fill(Qt::red);
    a.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
    // A good clip given later plays at once, since the control is still Active.
    a.SetFileName(clip_);
    EXPECT_TRUE(a.Playing());
  }
}

}  // namespace
