/*
 * Builds the batch rotate window, five radio buttons each beside a small drawn letter F showing
 * its effect, and on OK runs the checked operation over every selected picture through
 * RunPictureTool.
 */
#include "app/batch/UnitBathchRotate.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "imaging/UnitPhotoFunction.h"

TFormbatchRotate* FormbatchRotate = nullptr;

namespace {

namespace PF = UnitPhotoFunction;

// A small picture of what an option does: a letter F turned or flipped as the option would.
QLabel* Illustration(QWidget* Parent, const char* Name, int Left, int Top, qreal Angle, bool FlipH,
                     bool FlipV) {
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Turning and flipping happen about the centre of the 22 x 22 pixmap; the three lines draw the
    // stem, top bar and middle bar of the F.
    p.translate(11, 11);
    p.rotate(Angle);
    p.scale(FlipH ? -1 : 1, FlipV ? -1 : 1);
    p.setPen(QPen(QColor(0x30, 0x50, 0x90), 2.5));
    p.drawLine(QPointF(-4, -8), QPointF(-4, 8));
    p.drawLine(QPointF(-4, -7), QPointF(5, -7));
    p.drawLine(QPointF(-4, -1), QPointF(3, -1));
  }
  auto* l = new QLabel(Parent);
  l->setObjectName(Name);
  l->setPixmap(pixmap);
  l->setGeometry(Left, Top, 22, 22);
  return l;
}

}  // namespace

TFormbatchRotate::TFormbatchRotate()
    : TBatchForm("FormbatchRotate", "Batch Rotate", 380, 318, true, 150,
                 "Remove/replace original  files") {
  GroupRotate = MakeGroup(this, "GroupRotate", "Rotae options", 10, 8, 360, 134);
  struct Option {
    TFlatRadioButton** radio;
    const char* name;
    const char* caption;
    const char* image;
    qreal angle;
    bool h, v;
  } options[] = {{&Check90, "Check90", "Rotate 90 CW", "Image1", 90, false, false},
                 {&Check270, "Check270", "Rotate 90 CCW", "Image2", -90, false, false},
                 {&Check180, "Check180", "Rotate 180", "Image3", 180, false, false},
                 {&CheckH, "CheckH", "Flip horizental", "Image4", 0, true, false},
                 {&CheckV, "CheckV", "Flip vertical", "Image5", 0, false, true}};
  // Each row is 23 pixels below the last, from 18, with its picture 3 pixels higher than its
  // button.
  int top = 18;
  for (const Option& o : options) {
    Illustration(GroupRotate, o.image, 14, top - 3, o.angle, o.h, o.v);
    *o.radio = MakeRadioButton(GroupRotate, o.name, o.caption, 46, top, 200);
    top += 23;
  }
  Check90->SetChecked(true);
}

void (*TFormbatchRotate::Operation() const)(TBitmap&) {
  // Checked in this order; Check90, or no button checked, falls back to a quarter turn clockwise.
  if (Check270->Checked()) return PF::Rotate90CCW;
  if (Check180->Checked()) return PF::Rotate180;
  if (CheckH->Checked()) return PF::FlipHorizontal;
  if (CheckV->Checked()) return PF::FlipVertical;
  return PF::Rotate90CW;
}

void TFormbatchRotate::BtnOKClick() {
  // Taken once per click, so every picture in the run gets the same operation; the file name the
  // tool passes is ignored.
  void (*operation)(TBitmap&) = Operation();
  RunPictureTool(
      "", [operation](TBitmap& Bmp, const std::string&) { operation(Bmp); }, " images rotated!",
      "Rotated Over");
}
