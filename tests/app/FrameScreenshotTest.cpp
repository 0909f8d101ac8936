// Pictures of the frame windows for a person to look at, saved beside the test program: each
// window over a photo, and a sheet of the twelve normal frames and the first adornment page
// applied to one photo (frames-sheet.png).
#include <QFont>
#include <QImage>
#include <QPainter>

#include "app/tools/UnitFrameAdornment.h"
#include "app/tools/UnitFrameNormal.h"
#include "app/tools/UnitFrameTranparent.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "tests/app/AppFixture.h"

namespace {

using FrameScreenshotTest = AppFixture;

// Wraps the bitmap's rows as a QImage using the bitmap's own stride and three bytes per pixel in
// blue, green, red order. The copy() gives the image its own pixels, so it stays valid after the
// bitmap is gone.
QImage ToImage(const TBitmap& b) {
  return QImage(b.ScanLine(0), b.Width(), b.Height(), b.Stride(), QImage::Format_BGR888).copy();
}

// Saves each frame window open over the main window with a choice already made. The shots are then
// not just the windows' opening state.
TEST_F(FrameScreenshotTest, EachFrameWindowOverAPhoto) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  const std::string out = BuildFolder();

  Trigger("TransparentFrame");
  ASSERT_TRUE(FormFrameTranparent->isVisible());
  // Turns on the round setting so the preview in the shot differs from the opening one.
  FormFrameTranparent->CheckBox1->SetChecked(true);
  QApplication::processEvents();
  EXPECT_TRUE(SaveWindowShot(*form_, *FormFrameTranparent, out + "window-FrameTransparent.png"));
  FormFrameTranparent->close();

  Trigger("NormalFrame");
  ASSERT_TRUE(FormFrameNormal->isVisible());
  // Picks frame 2, so the shot shows a frame other than the one the window opens on.
  FormFrameNormal->ImgClick("2");
  QApplication::processEvents();
  EXPECT_TRUE(SaveWindowShot(*form_, *FormFrameNormal, out + "window-FrameNormal.png"));
  FormFrameNormal->close();

  Trigger("Adornment1");
  ASSERT_TRUE(FormFrameAdornment->isVisible());
  FormFrameAdornment->ImgClick("3");
  QApplication::processEvents();
  EXPECT_TRUE(SaveWindowShot(*form_, *FormFrameAdornment, out + "window-FrameAdornment.png"));
  FormFrameAdornment->close();
  QApplication::processEvents();
}

// The sheet is six cells wide and four rows high, each row a caption strip above a thumbnail. The
// normal frames take cells 0 to 11 and the adornments take cells 12 to 23, so adornment 2 lands in
// cell 13 at x = 1 * 320 and y = 2 * 258.
TEST_F(FrameScreenshotTest, SheetOfEveryNormalFrameAndTheFirstAdornmentPage) {
  Start();
  const TBitmap photo = Landscape(640, 480);
  constexpr int tw = 320, th = 240, cols = 6, label = 18;
  QImage sheet(cols * tw, 4 * (th + label), QImage::Format_RGB888);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  QFont f("Arial");
  f.setPixelSize(12);
  p.setFont(f);
  auto place = [&](int index, const TBitmap& b, const QString& caption) {
    TBitmap small(tw, th);
    // Scales the framed photo down into the 320 by 240 cell, so frames drawn at full size are
    // compared at one scale.
    UnitPhotoFunction::ResizeBitmap(small, b);
    const int x = (index % cols) * tw, y = (index / cols) * (th + label);
    p.drawImage(x, y + label, ToImage(small));
    p.drawText(QRect(x, y, tw, label), Qt::AlignCenter, caption);
  };
  for (int n = 1; n <= 12; ++n) {
    TBitmap b(photo);
    UnitSpecialEffect::DrawFrame(b, TFormFrameNormal::LoadFrame(std::to_string(n)));
    place(n - 1, b, QString("Normal frame %1").arg(n));
  }
  // Colours cycle on item % 4: item 1 gets the second entry and item 4 gets white, so neighbouring
  // cells show different colours.
  const TColor colors[4] = {clWhite, 0x3050E0, 0x202020, 0xF0C8A0};
  for (int item = 1; item <= 12; ++item) {
    TBitmap b(photo);
    TFormFrameAdornment::Adornment(b, "1", std::to_string(item), colors[item % 4]);
    place(11 + item, b, QString("Adornment 1/%1").arg(item));
  }
  p.end();
  EXPECT_TRUE(sheet.save(QString::fromStdString(BuildFolder() + "frames-sheet.png")));
}

}  // namespace
