// Renders every flat control, slider, picture button, shadow button, gradient panel and progress
// bar in its main states into one picture, controls-gallery.png beside the test binary, so a
// person can look at them all at once. The test itself checks that every cell shows its control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/GradProgress.h"
#include "controls/GradientPanel.h"
#include "controls/ImgBtn.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/TFlatSpeedButtonUnit.h"
#include "controls/TFlatSpinButtonUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "platform/BitmapFile.h"
#include "tests/QtTestSupport.h"

namespace {

// The order of State sets the gallery's column order and indexes kStateNames. StateCount sizes the
// name table and bounds the column loops.
enum State { Normal, Hover, Pressed, Focused, Disabled, Checked, StateCount };
const char* const kStateNames[StateCount] = {"normal",  "hover",    "pressed",
                                             "focused", "disabled", "checked"};

// Pixel layout: one kCellW by kCellH cell per control and state, a label column kLabelW wide, a
// header row kHeaderH tall, and controls placed kMargin in from the cell's corner. With 16 entries
// the gallery is 150 + 6 × 214 = 1434 wide and 22 + 16 × 74 = 1206 tall.
constexpr int kCellW = 214, kCellH = 74, kLabelW = 150, kHeaderH = 22, kMargin = 8;

// A picture drawn with Qt straight into a bitmap: a rounded face with a caption, on the key
// colour of its bottom-left pixel, which the buttons leave transparent.
TBitmap ButtonFace(int w, int h, QColor face, const QString& text) {
  TBitmap b(w, h);
  // The image uses the bitmap's scan-line memory and stride, so painting lands directly in b.
  QImage img(b.ScanLine(0), w, h, b.Stride(), QImage::Format_BGR888);
  // The rounded rect leaves its corners in this fill, so the bottom-left pixel, and with it the
  // key colour, is this colour.
  img.fill(QColor(255, 0, 255));
  QPainter p(&img);
  p.setPen(QColor(0x50, 0x60, 0x70));
  p.setBrush(face);
  // The rect stops one short of w and h, so the pen's outline stays inside the bitmap.
  p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), 5, 5);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
  return b;
}

// Wraps the bitmap in a TBitmapImage so it can be handed as a TGraphic to the shadow button's
// picture setters.
std::unique_ptr<TGraphic> Graphic(const TBitmap& b) {
  auto g = std::make_unique<TBitmapImage>();
  g->Assign(b);
  return g;
}

// The three arrows given to the image button differ only in their face colour, so its cells show
// which picture each state picks.
TBitmap Arrow(QColor face) {
  TBitmap b(16, 16);
  QImage img(b.ScanLine(0), 16, 16, b.Stride(), QImage::Format_BGR888);
  img.fill(face);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const QPoint tri[3] = {QPoint(3, 10), QPoint(12, 10), QPoint(8, 5)};
  p.drawPolygon(tri, 3);
  return b;
}

// name labels the row, and make builds the control as a child of the host and returns the widget
// the states act on.
struct Entry {
  const char* name;
  std::function<QWidget*(QWidget* host)> make;
  // Puts the control in its checked (or down) state; null when it has none.
  std::function<void(QWidget*)> check;
};

// The order of the entries is the order of the gallery's rows.
std::vector<Entry> Entries() {
  std::vector<Entry> e;
  e.push_back({"TFlatSpeedButton",
               [](QWidget* host) {
                 auto* b = new TFlatSpeedButton(host);
                 b->resize(75, 25);
                 b->SetCaption("&Apply");
                 return b;
               },
               [](QWidget* w) {
                 auto* b = static_cast<TFlatSpeedButton*>(w);
                 // The checked column shows this button held down inside a group.
                 b->SetGroupIndex(1);
                 b->SetDown(true);
               }});
  e.push_back({"TFlatEdit",
               [](QWidget* host) {
                 auto* c = new TFlatEdit(host);
                 c->setText("Brick C.ssl");
                 return c;
               },
               nullptr});
  e.push_back({"TFlatMemo",
               [](QWidget* host) {
                 auto* c = new TFlatMemo(host);
                 c->resize(185, 50);
                 c->SetText("First line\nSecond line");
                 return c;
               },
               nullptr});
  e.push_back({"TFlatComboBox",
               [](QWidget* host) {
                 auto* c = new TFlatComboBox(host);
                 c->addItems({"Tiled", "Stretched", "Centred"});
                 c->SetItemIndex(1);
                 return c;
               },
               nullptr});
  e.push_back({"TFlatColorComboBox",
               [](QWidget* host) {
                 auto* c = new TFlatColorComboBox(host);
                 c->SetValue(clWhite);
                 return c;
               },
               nullptr});
  e.push_back({"TFlatSpinEditInteger",
               [](QWidget* host) {
                 auto* c = new TFlatSpinEditInteger(host);
                 c->SetMaxValue(500);
                 c->SetValue(120);
                 return c;
               },
               nullptr});
  e.push_back({"TSpinButton",
               [](QWidget* host) {
                 auto* c = new TSpinButton(host);
                 c->resize(21, 20);
                 return c;
               },
               nullptr});
  e.push_back({"TFlatPanel",
               [](QWidget* host) {
                 auto* c = new TFlatPanel(host);
                 c->resize(185, 41);
                 c->SetCaption("Flat panel");
                 return c;
               },
               nullptr});
  e.push_back({"TFlatGroupBox",
               [](QWidget* host) {
                 auto* c = new TFlatGroupBox(host);
                 c->resize(185, 55);
                 c->SetCaption("Options");
                 return c;
               },
               nullptr});
  e.push_back({"TFlatCheckBox",
               [](QWidget* host) {
                 auto* c = new TFlatCheckBox(host);
                 c->SetCaption("&Keep aspect ratio");
                 c->setFont(QFont("Arial", 8));
                 return c;
               },
               [](QWidget* w) { static_cast<TFlatCheckBox*>(w)->SetChecked(true); }});
  e.push_back({"TFlatRadioButton",
               [](QWidget* host) {
                 auto* c = new TFlatRadioButton(host);
                 c->SetCaption("&Tiled");
                 c->setFont(QFont("Arial", 8));
                 // A second button, 22 pixels below, starts checked, so the cell shows a checked
                 // button beside the control itself.
                 auto* other = new TFlatRadioButton(host);
                 other->SetCaption("Stretched");
                 other->setFont(QFont("Arial", 8));
                 other->move(kMargin, kMargin + 22);
                 other->SetChecked(true);
                 return c;
               },
               [](QWidget* w) { static_cast<TFlatRadioButton*>(w)->SetChecked(true); }});
  e.push_back({"TtovTracker",
               [](QWidget* host) {
                 auto* c = new TtovTracker(host);
                 c->SetTumbWidth(26);
                 c->SetTumbHeight(20);
                 c->SetTumbColor(0xA0CFCF);
                 c->resize(200, 20);
                 // A range from -100 to 101 with the value 25 puts the thumb right of centre, away
                 // from both ends.
                 c->SetMinimum(-100);
                 c->SetMaximum(101);
                 c->SetValue(25);
                 return c;
               },
               nullptr});
  e.push_back({"TImgBtn",
               [](QWidget* host) {
                 auto* c = new TImgBtn(host);
                 c->resize(16, 16);
                 c->SetPic(Arrow(QColor(0xC0, 0xC0, 0xC0)));
                 c->SetPicUp(Arrow(QColor(0xE8, 0xE8, 0xFF)));
                 c->SetPicDown(Arrow(QColor(0x80, 0x80, 0xA0)));
                 return c;
               },
               nullptr});
  e.push_back({"TQorvShadowButton",
               [](QWidget* host) {
                 auto* c = new TQorvShadowButton(host);
                 c->resize(75, 25);
                 c->SetPicture(Graphic(ButtonFace(72, 22, QColor(0xE8, 0xEE, 0xF4), "OK")));
                 c->SetPictureFocused(Graphic(ButtonFace(72, 22, QColor(0xFF, 0xF4, 0xD0), "OK")));
                 c->SetPictureDisabled(Graphic(ButtonFace(72, 22, QColor(0xD8, 0xD8, 0xD8), "OK")));
                 return c;
               },
               [](QWidget* w) {
                 auto* b = static_cast<TQorvShadowButton*>(w);
                 b->SetGroupIndex(1);
                 b->SetDown(true);
               }});
  e.push_back({"TGradientPanel",
               [](QWidget* host) {
                 auto* c = new TGradientPanel(host);
                 c->resize(185, 24);
                 c->SetCaption("Color Effects");
                 c->SetBorderColor(clOlive);
                 return c;
               },
               nullptr});
  e.push_back({"TGradProgress",
               [](QWidget* host) {
                 auto* c = new TGradProgress(host);
                 c->resize(185, 16);
                 // Position 3 of a maximum of 7 leaves the bar partly filled.
                 c->SetMaxValue(7);
                 c->SetPosition(3);
                 return c;
               },
               nullptr});
  return e;
}

// Only presses and releases name the left button as their cause; moves carry none. held lists the
// buttons down during the event.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pt, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(pt), w->mapToGlobal(QPointF(pt)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// An enter event comes before the move, both at the control's centre, as a real pointer arriving
// would send them.
void HoverOver(QWidget* w) {
  const QPointF c = QRectF(w->rect()).center();
  QEnterEvent e(c, c, w->mapToGlobal(c));
  QApplication::sendEvent(w, &e);
  SendMouse(w, QEvent::MouseMove, c.toPoint(), Qt::NoButton);
}

// The cell of one control in one state, or a null image when the control has no such state.
QImage RenderCell(const Entry& entry, State state) {
  // A new host for every cell; it is destroyed on return along with the control, so no state
  // carries from one cell into the next.
  auto host = std::make_unique<QWidget>();
  host->resize(kCellW, kCellH);
  QPalette pal = host->palette();
  const TColor face = ColorToRGB(clBtnFace);
  pal.setColor(QPalette::Window, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
  host->setPalette(pal);
  host->setAutoFillBackground(true);
  // Something else to hold the focus in the states that are not about focus.
  auto* sink = new QWidget(host.get());
  // A 1×1 focusable widget in the cell's far corner takes the focus, keeping it off the control.
  sink->setFocusPolicy(Qt::StrongFocus);
  sink->setGeometry(kCellW - 2, kCellH - 2, 1, 1);
  QWidget* control = entry.make(host.get());
  control->move(kMargin, kMargin);
  if (state == Checked) {
    // Returns before anything is shown, and the gallery fills such a cell with plain grey.
    if (!entry.check) return QImage();
    entry.check(control);
  }
  // The pointer rests where the last cell left it, or where the screen began, over the control:
  // take it to the far corner of the screen first, so that only the hover and pressed cells show
  // a hot control.
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
  host->show();
  QApplication::setActiveWindow(host.get());
  // EXPECT rather than ASSERT, so a window that fails to activate still yields a cell.
  EXPECT_TRUE(QTest::qWaitForWindowActive(host.get())) << entry.name;
  // Focus goes to the sink in every state; only the Focused case below moves it to the control.
  sink->setFocus();
  switch (state) {
    case Hover:
      HoverOver(control);
      break;
    case Pressed:
      HoverOver(control);
      // The press comes after the hover and holds the left button, so controls that track a hot
      // pointer see both.
      SendMouse(control, QEvent::MouseButtonPress, QRect(control->rect()).center(), Qt::LeftButton);
      // A slider shows a drag.
      if (qobject_cast<TtovTracker*>(control))
        SendMouse(control, QEvent::MouseMove, QPoint(control->width() * 3 / 4, 10), Qt::LeftButton);
      break;
    case Focused:
      control->setFocus(Qt::TabFocusReason);
      break;
    case Disabled:
      control->setEnabled(false);
      break;
    default:
      break;
  }
  // Lets queued repaints and hover updates run before the state is checked and grabbed.
  QCoreApplication::processEvents();
  // Only the hover and pressed cells may show the pointer over the control.
  if (state != Hover && state != Pressed) {
    EXPECT_FALSE(control->underMouse()) << entry.name;
  }
  // RGB32 matches the gallery's format and lets pixel values compare directly with the qRgb
  // background.
  return host->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ControlsGallery, EveryControlInItsMainStates) {
  EnsureApplication();
  const std::vector<Entry> entries = Entries();
  QImage gallery(kLabelW + StateCount * kCellW, kHeaderH + int(entries.size()) * kCellH,
                 QImage::Format_RGB32);
  gallery.fill(Qt::white);
  QPainter p(&gallery);
  p.setPen(Qt::black);
  for (int s = 0; s < StateCount; ++s)
    p.drawText(QRect(kLabelW + s * kCellW, 0, kCellW, kHeaderH), Qt::AlignCenter, kStateNames[s]);

  // The host's fill colour; pixels equal to it count as unpainted.
  const QRgb background = qRgb(GetRValue(ColorToRGB(clBtnFace)), GetGValue(ColorToRGB(clBtnFace)),
                               GetBValue(ColorToRGB(clBtnFace)));
  // Each entry and state renders in its own host, 16 × 6 cells in all, one row after another.
  for (size_t i = 0; i < entries.size(); ++i) {
    const int top = kHeaderH + int(i) * kCellH;
    p.setPen(Qt::black);
    p.drawText(QRect(6, top, kLabelW - 6, kCellH), Qt::AlignVCenter | Qt::AlignLeft,
               entries[i].name);
    for (int s = 0; s < StateCount; ++s) {
      const QRect cell(kLabelW + s * kCellW, top, kCellW, kCellH);
      const QImage img = RenderCell(entries[i], State(s));
      if (img.isNull()) {
        // Inset by one pixel and drawn with no outline, so a cell without the state stands apart
        // from rendered cells.
        p.fillRect(cell.adjusted(1, 1, -1, -1), QColor(0xF4, 0xF4, 0xF4));
        continue;
      }
      // The control painted something besides the form's face.
      int painted = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) painted += img.pixel(x, y) != background;
      EXPECT_GT(painted, 20) << entries[i].name << " " << kStateNames[s];
      p.drawImage(cell.topLeft(), img);
      p.setPen(QColor(0xB0, 0xB0, 0xB0));
      // With a one-pixel pen, drawRect covers one pixel beyond the right and bottom, so shrinking
      // the rect keeps the outline inside its own cell.
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
  // The painter is ended before saving so the picture is complete.
  p.end();
  // The file lands beside the test binary; an unwritable directory fails the save check, and the
  // path is printed with it.
  const QString file = QCoreApplication::applicationDirPath() + "/controls-gallery.png";
  EXPECT_TRUE(gallery.save(file)) << file.toStdString();
}

}  // namespace
