// Pictures of the program for a person to look at: the main window with a photo and each family
// of previews, and the level window over it. Saved beside the test program.
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <cmath>

#include "app/EffectPreviewPanel.h"
#include "app/tools/ToolForm.h"
#include "app/tools/UnitLevel.h"
#include "controls/tovTracker.h"
#include "tests/app/AppFixture.h"

namespace {

// A landscape drawn from code: sky, sun, hills, a lake and trees, with enough colour and detail
// for the effects to show.
TBitmap Landscape(int w, int h) {
  return PaintBitmap(w, h, [w, h](QPainter& p) {
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(0x3A, 0x78, 0xC8));
    sky.setColorAt(1, QColor(0xF2, 0xC9, 0x8E));
    p.fillRect(0, 0, w, h, sky);
    QRadialGradient sun(w * 0.72, h * 0.28, h * 0.12);
    sun.setColorAt(0, QColor(0xFF, 0xF6, 0xC8));
    sun.setColorAt(1, QColor(0xFF, 0xB0, 0x40, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.72, h * 0.28), h * 0.12, h * 0.12);
    QPainterPath far;
    far.moveTo(0, h * 0.55);
    for (int x = 0; x <= w; x += w / 16) far.lineTo(x, h * (0.45 + 0.06 * std::sin(x * 0.013)));
    far.lineTo(w, h);
    far.lineTo(0, h);
    p.setBrush(QColor(0x5C, 0x7A, 0x5A));
    p.drawPath(far);
    QLinearGradient lake(0, h * 0.68, 0, h);
    lake.setColorAt(0, QColor(0x4C, 0x8C, 0xB8));
    lake.setColorAt(1, QColor(0x1E, 0x40, 0x60));
    p.setBrush(lake);
    p.drawRect(QRectF(0, h * 0.68, w, h * 0.32));
    p.setBrush(QColor(0x2E, 0x5A, 0x2A));
    for (int i = 0; i < 9; ++i) {
      const double x = w * (0.05 + 0.1 * i), base = h * 0.7;
      QPolygonF tree;
      tree << QPointF(x, base - h * (0.18 + 0.03 * (i % 3))) << QPointF(x - w * 0.03, base)
           << QPointF(x + w * 0.03, base);
      p.drawPolygon(tree);
    }
    p.setBrush(QColor(0xC0, 0x30, 0x30));
    p.drawRect(QRectF(w * 0.4, h * 0.6, w * 0.08, h * 0.08));
    p.setBrush(QColor(0x70, 0x30, 0x20));
    QPolygonF roof;
    roof << QPointF(w * 0.39, h * 0.6) << QPointF(w * 0.44, h * 0.54) << QPointF(w * 0.49, h * 0.6);
    p.drawPolygon(roof);
  });
}

using ScreenshotTest = AppFixture;

TEST_F(ScreenshotTest, MainWindowWithEachFamilyAndTheLevelWindow) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  const std::string out = BuildFolder();
  struct Shot {
    void (TFormMain::*tab)();
    const char* file;
  } shots[] = {{&TFormMain::P1Click, "main-color.png"},
               {&TFormMain::P2Click, "main-art.png"},
               {&TFormMain::P3Click, "main-deform.png"}};
  for (const Shot& s : shots) {
    (form_.get()->*s.tab)();
    QApplication::processEvents();
    EXPECT_TRUE(form_->grab().save(QString::fromStdString(out + s.file))) << s.file;
  }
  form_->P1Click();
  Trigger("Olive");
  ASSERT_TRUE(FormLevel->isVisible());
  FormLevel->TrackBar1->SetValue(70);
  FormLevel->TrackBar1->DoChangedValue();
  QApplication::processEvents();
  // The level window is a window of its own: drawn over the main window where it stands.
  QPixmap shot = form_->grab();
  {
    QPainter p(&shot);
    const QPoint at = FormLevel->geometry().topLeft() - form_->geometry().topLeft();
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.fillRect(QRect(at - QPoint(1, 23), QSize(FormLevel->width() + 2, 23)),
               QColor(0xD8, 0xDC, 0xE0));
    p.drawText(QRect(at - QPoint(-6, 23), QSize(FormLevel->width(), 23)), Qt::AlignVCenter,
               FormLevel->windowTitle());
    p.drawPixmap(at, FormLevel->grab());
    p.drawRect(QRect(at - QPoint(1, 23), QSize(FormLevel->width() + 1, FormLevel->height() + 23)));
  }
  EXPECT_TRUE(shot.save(QString::fromStdString(out + "level-window.png")));
  FormLevel->BtnCancelClick();
  QApplication::processEvents();
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
