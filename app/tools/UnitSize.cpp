/*
 * Runs the image size window. FormShow fills the read-only fields and both spin edits from the
 * working picture, with ready_ off so the fills do not couple. After that, each change handler
 * goes through Couple, which, while the ratio is kept, rewrites the other field under coupling_ so
 * that write cannot feed back. Switching the unit resets both fields to 100 % or to the picture's
 * pixels. OK checks both fields in TargetSize, turning percent into pixels, then resizes FullBmp,
 * logs the new size and swaps it in through ApplyToFullBmp. The chain image beside the fields is
 * drawn in code, and the check box switches it between closed and open.
 */
#include "app/tools/UnitSize.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/GeometryLog.h"
#include "app/ImagePanels.h"
#include "app/PictureSize.h"
#include "app/Unit1.h"
#include "controls/FlatUtilitys.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "platform/SysUtils.h"

TFormSize* FormSize = nullptr;

namespace {

// The fields' range: ReadField refuses anything outside it, and Couple clamps into it.
constexpr int kMinValue = 1, kMaxValue = 100000;
constexpr int kChainWidth = 12, kChainHeight = 34;

TFlatSpinEditInteger* MakeSpin(QWidget* parent, const char* name, int left, int top) {
  auto* s = new TFlatSpinEditInteger(parent);
  s->setObjectName(name);
  s->setGeometry(left, top, 80, 20);
  s->SetMinValue(kMinValue);
  s->SetMaxValue(kMaxValue);
  // Each field starts at 1, and FormShow writes the picture's real size.
  s->SetValue(kMinValue);
  return s;
}

TFlatEdit* MakeReadOnly(QWidget* parent, const char* name, int left, int top) {
  auto* e = new TFlatEdit(parent);
  e->setObjectName(name);
  e->setGeometry(left, top, 64, 20);
  e->setReadOnly(true);
  // Disabled as well as read-only, so the current size can't take focus or be typed into.
  e->setEnabled(false);
  return e;
}

// A field's number: digits only, 1 to 100000; anything else is refused with a message.
int ReadField(const TFlatSpinEditInteger* Field, const char* What) {
  bool ok = false;
  // toInt fails on text that is not a number and on numbers beyond int. 0 and negative values fail
  // the range check, so an empty field is refused too.
  const int v = Field->text().toInt(&ok);
  if (!ok || v < kMinValue || v > kMaxValue)
    throw Exception(std::string("Invalid value! Type a ") + What + " from 1 to 100000.");
  return v;
}

}  // namespace

TBitmap TFormSize::ChainPicture(bool Closed, TColor Background) {
  // Filled with Background so it blends into the panel. Half-pixel coordinates put the 1-pixel
  // lines on pixel centres.
  return PaintBitmap(kChainWidth, kChainHeight, [Closed, Background](QPainter& p) {
    p.fillRect(0, 0, kChainWidth, kChainHeight, FlatUtilitys::ToQColor(Background));
    p.setBrush(Qt::NoBrush);
    // The brackets from the width field down and from the height field up.
    p.setPen(QPen(QColor(0x60, 0x68, 0x70), 1));
    p.drawPolyline(QPolygonF({QPointF(0.5, 1.5), QPointF(6.5, 1.5), QPointF(6.5, 7.5)}));
    p.drawPolyline(QPolygonF({QPointF(0.5, 32.5), QPointF(6.5, 32.5), QPointF(6.5, 26.5)}));
    // Two links: interlocked when closed, apart and turned aside when open.
    p.setPen(QPen(QColor(0x30, 0x40, 0x58), 1.6));
    if (Closed) {
      p.drawRoundedRect(QRectF(3.5, 7.5, 6, 11), 3, 3);
      p.drawRoundedRect(QRectF(3.5, 15.5, 6, 11), 3, 3);
    } else {
      p.save();
      // Each open link is drawn around its own centre, (6.5, 11) or (6.5, 23), and turned -18 or
      // 18 degrees so the two tilt apart. save and restore keep one link's transform off the next.
      p.translate(6.5, 11);
      p.rotate(-18);
      p.drawRoundedRect(QRectF(-3, -4.5, 6, 9), 3, 3);
      p.restore();
      p.save();
      p.translate(6.5, 23);
      p.rotate(18);
      p.drawRoundedRect(QRectF(-3, -4.5, 6, 9), 3, 3);
      p.restore();
    }
  });
}

TFormSize::TFormSize() {
  setObjectName("FormSize");
  setWindowTitle("Image size");
  setFixedSize(322, 190);
  PreviewsOnOpening = false;

  Panel1 = new TFlatPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(16, 16, 290, 121);
  Label1 = MakeToolLabel(Panel1, "Label1", "Width", 12, 27);
  Label2 = MakeToolLabel(Panel1, "Label2", "Height", 12, 59);
  EditWidth = MakeReadOnly(Panel1, "EditWidth", 56, 24);
  EditHeight = MakeReadOnly(Panel1, "EditHeight", 56, 56);
  SpinEditIntegerWidth = MakeSpin(Panel1, "SpinEditIntegerWidth", 128, 24);
  SpinEditIntegerHeight = MakeSpin(Panel1, "SpinEditIntegerHeight", 128, 56);
  ComboBox1 = new TFlatComboBox(Panel1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(226, 40, 56, 20);
  ComboBox1->addItems({"Pixels", "%"});
  ComboBox1->setCurrentIndex(0);
  CheckBoxPreserveRatio = new TFlatCheckBox(Panel1);
  CheckBoxPreserveRatio->setObjectName("CheckBoxPreserveRatio");
  CheckBoxPreserveRatio->setGeometry(64, 88, 160, 17);
  CheckBoxPreserveRatio->SetCaption("Preserve aspect ratio");
  CheckBoxPreserveRatio->SetChecked(true);

  Img1 = new TImageView(this);
  Img1->setObjectName("Img1");
  Img2 = new TImageView(this);
  Img2->setObjectName("Img2");
  // The chains take the panel's colour, so their background matches the panel.
  const TColor face = Panel1->Color();
  Img1->SetPicture(ChainPicture(true, face));
  Img2->SetPicture(ChainPicture(false, face));
  // Img1 and Img2 only hold the two pictures, and imgLock shows one of them.
  Img1->hide();
  Img2->hide();
  imgLock = new TImageView(Panel1);
  imgLock->setObjectName("imgLock");
  // Top 28 and height 34 place the chain between the width row (top 24) and the height row (top
  // 56), in the gap between the spin edits (ending at 208) and the unit box (226).
  imgLock->setGeometry(214, 38 - 10, kChainWidth, kChainHeight);  // auto-sized to the chain
  imgLock->SetPicture(Img1->Picture());

  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 139, 152);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 232, 152);

  connect(CheckBoxPreserveRatio, &TFlatCheckBox::onClick, this,
          &TFormSize::CheckBoxPreserveRatioClick);
  connect(SpinEditIntegerWidth, &TFlatSpinEditInteger::onChange, this,
          &TFormSize::SpinEditIntegerWidthChange);
  connect(SpinEditIntegerHeight, &TFlatSpinEditInteger::onChange, this,
          &TFormSize::SpinEditIntegerHeightChange);
  connect(SpinEditIntegerWidth, &TFlatSpinEditInteger::onKeyPress, this,
          &TFormSize::SpinEditIntegerWidthKeyPress);
  connect(SpinEditIntegerHeight, &TFlatSpinEditInteger::onKeyPress, this,
          &TFormSize::SpinEditIntegerHeightKeyPress);
  connect(ComboBox1, &TFlatComboBox::onChange, this, &TFormSize::ComboBox1Change);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this, &TFormSize::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this, &TFormSize::QorvShadowButton3Click);
}

void TFormSize::Open() {
  if (!ImageLoaded) return;
  if (!FormSize) FormSize = new TFormSize();
  // The show handler fills the fields from the picture.
  FormSize->Opening([] { return true; });
}

void TFormSize::FormShow() {
  TToolForm::FormShow();
  // With ready_ off, the SetValue calls below do not run Couple against a half-filled form.
  ready_ = false;
  const QString w = QString::number(FullBmp.Width()), h = QString::number(FullBmp.Height());
  EditWidth->setText(w);
  EditHeight->setText(h);
  SpinEditIntegerWidth->SetValue(FullBmp.Width());
  SpinEditIntegerHeight->SetValue(FullBmp.Height());
  // Every opening goes back to pixels with the ratio kept.
  ComboBox1->setCurrentIndex(0);
  CheckBoxPreserveRatio->SetChecked(true);
  ready_ = true;
}

bool TFormSize::Percent() const {
  // The unit is recognised by its caption, so the items must stay "Pixels" and "%".
  return ComboBox1->currentText() == "%";
}

void TFormSize::CheckBoxPreserveRatioClick() {
  imgLock->SetPicture(CheckBoxPreserveRatio->Checked() ? Img1->Picture() : Img2->Picture());
  imgLock->update();
}

void TFormSize::ComboBox1Change() {
  // coupling_ covers both writes, so the width write does not recouple a height that is about to
  // be overwritten.
  coupling_ = true;
  // Example: switching to % sets 100 and 100. Switching back restores the picture's own size; the
  // percentages are not converted.
  if (Percent()) {
    SpinEditIntegerWidth->SetValue(100);
    SpinEditIntegerHeight->SetValue(100);
  } else {
    SpinEditIntegerWidth->SetValue(FullBmp.Width());
    SpinEditIntegerHeight->SetValue(FullBmp.Height());
  }
  coupling_ = false;
}

void TFormSize::Couple(TFlatSpinEditInteger* From, TFlatSpinEditInteger* To, int FromSide,
                       int ToSide) {
  // Nothing couples while FormShow fills the fields, during a coupling write, with the ratio off,
  // or while a field is emptied for retyping.
  if (!ready_ || coupling_ || !CheckBoxPreserveRatio->Checked() || From->text().isEmpty()) return;
  bool ok = false;
  const int v = From->text().toInt(&ok);
  if (!ok || FromSide <= 0) return;
  // In pixels the other side keeps the picture's proportions; in percent it takes the same
  // percentage. The value written does not drive the typed field back.
  const int64_t other = Percent() ? v : int64_t(ToSide) * v / FromSide;
  coupling_ = true;
  // Clamping keeps the result within the fields' range. Example: a 1000 x 1 picture with width 500
  // gives 1 * 500 / 1000 = 0, which is raised to 1.
  To->SetValue(static_cast<int>(std::clamp<int64_t>(other, kMinValue, kMaxValue)));
  coupling_ = false;
}

void TFormSize::SpinEditIntegerWidthChange() {
  Couple(SpinEditIntegerWidth, SpinEditIntegerHeight, FullBmp.Width(), FullBmp.Height());
}

void TFormSize::SpinEditIntegerHeightChange() {
  Couple(SpinEditIntegerHeight, SpinEditIntegerWidth, FullBmp.Height(), FullBmp.Width());
}

void TFormSize::SpinEditIntegerWidthKeyPress(QChar& Key) {
  // Only backspace (8), Enter (13) and digits get through. Any other key is replaced by QChar(),
  // so signs and letters are blocked at typing time.
  if (Key != QChar(8) && Key != QChar(13) && !(Key >= u'0' && Key <= u'9')) Key = QChar();
}

void TFormSize::SpinEditIntegerHeightKeyPress(QChar& Key) {
  SpinEditIntegerWidthKeyPress(Key);
}

TSize TFormSize::TargetSize() const {
  const int64_t w = ReadField(SpinEditIntegerWidth, "width");
  const int64_t h = ReadField(SpinEditIntegerHeight, "height");
  // Example: 50 % by 25 % of 1600 x 1200 is 800 x 300. 1 % of a 50-pixel side truncates to 0, and
  // CheckedPictureSize must make every side at least 1.
  if (Percent()) return CheckedPictureSize(FullBmp.Width() * w / 100, FullBmp.Height() * h / 100);
  return CheckedPictureSize(w, h);
}

void TFormSize::QorvShadowButton2Click() {
  if (!FormMain) return;
  // A refused size leaves the window open for another one.
  FormMain->Guard([&] {
    // TargetSize throws on a bad field or an oversized result before ApplyToFullBmp runs, so
    // nothing is resized or logged.
    const TSize size = TargetSize();
    ApplyToFullBmp(
        [size] {
          TBitmap resized = ResizePicture(FullBmp, size.cx, size.cy);
          GeometryLog.push_back(SizeLogText(size.cx, size.cy));
          FullBmp.Swap(resized);
        },
        [] { FormMain->ShowSizeText(); });
  });
}

void TFormSize::QorvShadowButton3Click() {
  Close();
}
