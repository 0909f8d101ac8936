// The grey frame round the shown picture after the ratio commands: drawn where a fresh fit puts
// it, on all four sides that have room, read from the window's own pixels (what the screen
// shows, not a fresh rendering) and compared with what a resize of the window draws.
#include <QScreen>

#include "imaging/PictureFit.h"
#include "tests/app/AppFixture.h"

namespace {

using FrameRoundThePictureTest = AppFixture;

// What the screen holds for the main window: the offscreen platform's backing store.
QImage OnScreen(QWidget* window) {
  QApplication::processEvents();
  return window->screen()
      ->grabWindow(window->winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

TEST_F(FrameRoundThePictureTest, FrameFollowsEveryRatioCommandOnAllFourSides) {
  Start(1280, 800);
  const QRgb grey = qRgb(0x80, 0x80, 0x80);
  // From a picture that fills the width to one with room at the sides and back, both ways.
  const struct {
    int w, h;
    const char* command;
  } cases[] = {
      {1600, 900, "Crop43"},   {1600, 900, "Crop8R"}, {1600, 1200, "Extend169"},
      {1600, 1200, "Crop8R"},  {900, 1600, "Crop43"}, {900, 1600, "Extend43"},
      {400, 300, "Extend169"}, {400, 300, "Crop169"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.command);
    OpenPattern(c.w, c.h);
    OnScreen(form_.get());
    Trigger(c.command);
    const QImage after = OnScreen(form_.get());
    QWidget* big = form_->PanelBig();
    const QRect panel(big->mapTo(form_.get(), QPoint(0, 0)), big->size());
    const TSize fit = FitSize(FullBmp.Width(), FullBmp.Height(), panel.width(), panel.height());
    const QRect picture(panel.left() + (panel.width() - fit.cx) / 2,
                        panel.top() + (panel.height() - fit.cy) / 2, fit.cx, fit.cy);
    EXPECT_EQ(
        QRect(form_->PanelMain()->mapTo(form_.get(), QPoint(0, 0)), form_->PanelMain()->size()),
        picture);
    // Each side: the frame just outside the picture, where the panel leaves room, and the
    // picture's own edge pixel just inside.
    const int midX = picture.center().x(), midY = picture.center().y();
    const struct {
      QPoint outside, inside;
      bool room;
      int viewX, viewY;
    } sides[] = {
        {{picture.left() - 1, midY},
         {picture.left(), midY},
         picture.left() > panel.left(),
         0,
         midY - picture.top()},
        {{picture.right() + 1, midY},
         {picture.right(), midY},
         picture.right() < panel.right(),
         fit.cx - 1,
         midY - picture.top()},
        {{midX, picture.top() - 1},
         {midX, picture.top()},
         picture.top() > panel.top(),
         midX - picture.left(),
         0},
        {{midX, picture.bottom() + 1},
         {midX, picture.bottom()},
         picture.bottom() < panel.bottom(),
         midX - picture.left(),
         fit.cy - 1},
    };
    for (const auto& s : sides) {
      if (s.room) EXPECT_EQ(after.pixel(s.outside), grey) << s.outside.x() << "," << s.outside.y();
      const uint8_t* v = ViewBmp.ScanLine(s.viewY) + 3 * s.viewX;
      EXPECT_EQ(after.pixel(s.inside), qRgb(v[2], v[1], v[0]));
    }
    // A resize of the window draws nothing different.
    form_->resize(1281, 800);
    QApplication::processEvents();
    form_->resize(1280, 800);
    EXPECT_TRUE(OnScreen(form_.get()) == after);
  }
}

}  // namespace
