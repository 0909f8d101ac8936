/*
 * Builds the tool windows' controls: each Make function creates a control on Parent, sets its
 * object name, geometry and look, and returns it. PaintBitmap runs a QPainter drawing on a white
 * QImage and copies the pixels into a TBitmap. FacePicture and SliderBackPicture use it, or fill
 * rows directly, to make the pictures that buttons and sliders show.
 */
#include "app/ToolWidgets.h"

#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "controls/ShadowBtn2.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/tovTracker.h"
#include "platform/Picture.h"

namespace {

// A face of 72 x 22: a rounded bar in the flat look's colours with the caption in its middle.
// The white corners are the picture's background.
std::unique_ptr<TGraphic> FacePicture(const char* caption) {
  constexpr int w = 72, h = 22;
  const TBitmap face = PaintBitmap(w, h, [caption](QPainter& p) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xF4, 0xF7, 0xF8));
    g.setColorAt(1, QColor(0xC5, 0xD6, 0xD9));
    p.setBrush(g);
    p.setPen(QColor(0x83, 0x96, 0xA0));
    // The half-pixel offset puts the one-pixel pen on pixel centres, so the outline stays sharp
    // under anti-aliasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    QFont f("Arial");
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(0x20, 0x28, 0x30));
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QString::fromUtf8(caption));
  });
  // SetPicture takes a TGraphic, so the painted bitmap is wrapped in a bmp graphic.
  std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic("bmp");
  graphic->Assign(face);
  return graphic;
}

}  // namespace

TQorvShadowButton* MakeFaceButton(QWidget* Parent, const char* Name, const char* Caption, int Left,
                                  int Top) {
  auto* b = new TQorvShadowButton(Parent);
  b->setObjectName(Name);
  // The button is 75 x 25 around its 72 x 22 face.
  b->setGeometry(Left, Top, 75, 25);
  b->SetShadowDistance(2);
  b->SetPicture(FacePicture(Caption));
  b->setToolTip(QString::fromUtf8(Caption));
  // Enter clicks a window's OK and Escape its Cancel.
  const std::string caption = Caption;
  // Captions are compared exactly, so only "OK" and "Cancel" get the Enter and Escape roles.
  b->SetDefault(caption == "OK");
  b->SetCancel(caption == "Cancel");
  return b;
}

QLabel* MakeToolLabel(QWidget* Parent, const char* Name, const char* Text, int Left, int Top) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setObjectName(Name);
  l->move(Left, Top);
  // adjustSize sizes the label to its text; the overload below instead uses a fixed width and a
  // height of 17.
  l->adjustSize();
  return l;
}

QLabel* MakeToolLabel(QWidget* Parent, const char* Name, const char* Text, int Left, int Top,
                      int Width) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setObjectName(Name);
  l->setGeometry(Left, Top, Width, 17);
  return l;
}

TFlatRadioButton* MakeRadioButton(QWidget* Parent, const char* Name, const char* Caption, int Left,
                                  int Top, int Width) {
  auto* r = new TFlatRadioButton(Parent);
  r->setObjectName(Name);
  r->SetCaption(QString::fromUtf8(Caption));
  r->setGeometry(Left, Top, Width, 17);
  return r;
}

TFlatGroupBox* MakeGroup(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top,
                         int Width, int Height) {
  auto* g = new TFlatGroupBox(Parent);
  g->setObjectName(Name);
  g->SetCaption(QString::fromUtf8(Caption));
  g->setGeometry(Left, Top, Width, Height);
  return g;
}

TFlatComboBox* MakeDropDownList(QWidget* Parent, const char* Name, const QStringList& Items,
                                int Left, int Top, int Width) {
  auto* c = new TFlatComboBox(Parent);
  c->setObjectName(Name);
  c->SetStyle(csDropDownList);
  c->addItems(Items);
  // Index -1 leaves the list with nothing chosen until the caller picks an item.
  c->setCurrentIndex(-1);
  c->setGeometry(Left, Top, Width, 21);
  return c;
}

TBitmap SliderBackPicture() {
  TBitmap b(8, 20);
  for (int y = 0; y < 20; ++y) {
    // Grey rows brightest at row 9 and darker by 3 per row away from it: row 9 is 236, row 0 is
    // 209 and row 19 is 206.
    const uint8_t v = static_cast<uint8_t>(236 - std::abs(y - 9) * 3);
    std::fill_n(b.ScanLine(y), 3 * 8, v);
  }
  return b;
}

TtovTracker* MakeToolSlider(QWidget* Parent, const char* Name, int Left, int Top, int W, int H,
                            int Min, int Max, int Value) {
  auto* t = new TtovTracker(Parent);
  t->setObjectName(Name);
  t->setGeometry(Left, Top, W, H);
  t->SetOrientation(TttbOrientation::ttbHorizontal);
  t->SetMinimum(Min);
  t->SetMaximum(Max);
  t->SetValue(Value);
  // The thumb, track and caption settings give every tool slider the same look.
  t->SetTumbWidth(26);
  t->SetTumbHeight(20);
  t->SetTrackHeight(6);
  t->SetBackColor(clSilver);
  t->SetTrackColor(clGray);
  t->SetTumbColor(0xA0CFCF);
  t->SetCaptionColor(clBlack);
  t->SetShowCaption(true);
  t->SetCaptionBold(false);
  t->SetBackBorder(false);
  t->SetTrackBorder(true);
  t->SetTumbBorder(false);
  t->SetBackBitmap(SliderBackPicture());
  return t;
}

TBitmap PaintBitmap(int W, int H, const std::function<void(QPainter&)>& draw) {
  QImage image(W, H, QImage::Format_RGB888);
  image.fill(Qt::white);
  {
    // The painter is scoped so it ends, and its drawing is complete, before the pixels are copied
    // out.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  TBitmap b(W, H);
  for (int y = 0; y < H; ++y) {
    const uchar* s = image.constScanLine(y);
    uint8_t* d = b.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      // Qt's RGB888 rows are red first; each pixel's bytes are reversed into the bitmap's
      // blue-first order, the order QtPrinting reads as Format_BGR888.
      d[3 * x] = s[3 * x + 2];
      d[3 * x + 1] = s[3 * x + 1];
      d[3 * x + 2] = s[3 * x];
    }
  }
  return b;
}
