#include "app/tools/UnitCrop.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "app/GeometryLog.h"
#include "app/ImagePanels.h"
#include "app/PictureSize.h"
#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "imaging/PictureFit.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

TFormCrop* FormCrop = nullptr;

namespace {

constexpr int kPanelSide = 510;        // PanelBig: the area the preview is fitted into
constexpr int kEdgeZone = 10;          // depth of the frame's edges that resize it
const QColor kBandColor(255, 0, 255);  // the rubber band
const QColor kFrameColor(0, 255, 0);   // the crop frame

// A one-pixel outline around the pixels (Left, Top) to (Right, Bottom), both inclusive.
void Outline(QPainter& p, int Left, int Top, int Right, int Bottom, const QColor& color) {
  if (Right < Left || Bottom < Top) return;
  const int w = Right - Left + 1, h = Bottom - Top + 1;
  p.fillRect(Left, Top, w, 1, color);
  p.fillRect(Left, Bottom, w, 1, color);
  p.fillRect(Left, Top, 1, h, color);
  p.fillRect(Right, Top, 1, h, color);
}

void SetTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

// Backspace, Enter and the digits pass; any other key is dropped.
void DigitsOnly(QChar& Key) {
  if (Key != QChar(8) && Key != QChar(13) && !(Key >= u'0' && Key <= u'9')) Key = QChar();
}

}  // namespace

TCropLayer::TCropLayer(QWidget* parent) : QWidget(parent) {}

void TCropLayer::paintEvent(QPaintEvent*) {
  if (!onPaint) return;
  QPainter p(this);
  onPaint(p);
}

void TCropLayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  if (onMouseDown) onMouseDown(at.x(), at.y());
}

void TCropLayer::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (onMouseMove) onMouseMove(at.x(), at.y());
}

void TCropLayer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  if (onMouseUp) onMouseUp(at.x(), at.y());
}

TFormCrop::TFormCrop() {
  setObjectName("FormCrop");
  setWindowTitle("Crop");
  setFixedSize(658, 510);
  PreviewsOnOpening = false;

  PanelBig = new TFlatPanel(this);
  PanelBig->setObjectName("PanelBig");
  PanelBig->setGeometry(0, 0, kPanelSide, kPanelSide);
  PanelBig->SetColor(clMedGray);
  PanelMain = new TFlatPanel(PanelBig);
  PanelMain->setObjectName("PanelMain");
  imgCrop = new TImageView(PanelMain);
  imgCrop->setObjectName("imgCrop");
  imgCrop->setToolTip("Move or resize the red rectangle by dragging it.");

  imgTouming = new TCropLayer(PanelMain);
  imgTouming->setObjectName("imgTouming");
  imgTouming->onPaint = [this](QPainter& p) {
    if (!bandActive_) return;
    Outline(p, std::min(bandStart_.X, bandEnd_.X), std::min(bandStart_.Y, bandEnd_.Y),
            std::max(bandStart_.X, bandEnd_.X) - 1, std::max(bandStart_.Y, bandEnd_.Y) - 1,
            kBandColor);
  };
  imgTouming->onMouseDown = [this](int X, int Y) { imgToumingMouseDown(X, Y); };
  imgTouming->onMouseMove = [this](int X, int Y) { imgToumingMouseMove(X, Y); };
  imgTouming->onMouseUp = [this](int X, int Y) { imgToumingMouseUp(X, Y); };

  ImgKuang = new TCropLayer(PanelMain);
  ImgKuang->setObjectName("ImgKuang");
  ImgKuang->setGeometry(56, 80, 105, 105);
  ImgKuang->setMouseTracking(true);  // the cursor follows the zone under the mouse
  ImgKuang->onPaint = [this](QPainter& p) {
    Outline(p, 0, 0, ImgKuang->width() - 1, ImgKuang->height() - 1, kFrameColor);
  };
  ImgKuang->onMouseDown = [this](int X, int Y) { ImgKuangMouseDown(X, Y); };
  ImgKuang->onMouseMove = [this](int X, int Y) { ImgKuangMouseMove(X, Y); };
  ImgKuang->onMouseUp = [this](int X, int Y) { ImgKuangMouseUp(X, Y); };
  ImgKuang->hide();

  Label1 = MakeToolLabel(this, "Label1", "Crop size", 530, 24);
  Label7 = MakeToolLabel(this, "Label7", "Width", 530, 58);
  Label8 = MakeToolLabel(this, "Label8", "Height", 530, 118);
  EditW = new TFlatEdit(this);
  EditW->setObjectName("EditW");
  EditW->setGeometry(572, 54, 64, 20);
  EditW->setText("10");
  EditH = new TFlatEdit(this);
  EditH->setObjectName("EditH");
  EditH->setGeometry(572, 114, 64, 20);
  EditH->setText("10");
  LabelMaxW = MakeToolLabel(this, "LabelMaxW", "Max 0 pixels", 572, 80);
  LabelMaxH = MakeToolLabel(this, "LabelMaxH", "Max 0 pixels", 572, 140);
  connect(EditW, &TFlatEdit::onChange, this, &TFormCrop::EditWChange);
  connect(EditH, &TFlatEdit::onChange, this, &TFormCrop::EditHChange);
  connect(EditW, &TFlatEdit::onKeyPress, this, &TFormCrop::EditWKeyPress);
  connect(EditH, &TFlatEdit::onKeyPress, this, &TFormCrop::EditHKeyPress);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(200);
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setInterval(200);
  connect(Timer1, &QTimer::timeout, this, &TFormCrop::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TFormCrop::Timer2Timer);

  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 546, 192);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 546, 224);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this, &TFormCrop::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this, &TFormCrop::QorvShadowButton3Click);
}

int TFormCrop::ToPicture(int p, bool Horizontal) const {
  const int64_t full = Horizontal ? FullBmp.Width() : FullBmp.Height();
  const int64_t preview = Horizontal ? PanelMain->width() : PanelMain->height();
  return preview > 0 ? static_cast<int>(full * p / preview) : 0;
}

int TFormCrop::ToPreview(int64_t n, bool Horizontal) const {
  const int64_t full = Horizontal ? FullBmp.Width() : FullBmp.Height();
  const int64_t preview = Horizontal ? PanelMain->width() : PanelMain->height();
  return full > 0 ? static_cast<int>(std::min<int64_t>(n, full) * preview / full) : 0;
}

void TFormCrop::ImgCropResize(const TBitmap& Bmp) {
  const TSize size = FitSize(Bmp.Width(), Bmp.Height(), PanelBig->width(), PanelBig->height());
  PanelMain->setGeometry((PanelBig->width() - size.cx) / 2, (PanelBig->height() - size.cy) / 2,
                         size.cx, size.cy);
  TBitmap preview;
  MakeDisplayCopy(Bmp, size, preview);
  imgCrop->SetPicture(preview);
  imgCrop->setGeometry(0, 0, size.cx, size.cy);
  imgTouming->setGeometry(0, 0, size.cx, size.cy);
  ImgKuang->raise();
}

void TFormCrop::Open() {
  if (!ImageLoaded) return;
  if (!FormCrop) FormCrop = new TFormCrop();
  // The show handler fits the picture into the window and hides the frame.
  FormCrop->Opening([] { return true; });
}

void TFormCrop::FormShow() {
  TToolForm::FormShow();
  Guarded([&] {
    ImgCropResize(FullBmp);
    bandActive_ = false;
    frameDragging_ = false;
    Timer1->stop();
    Timer2->stop();
    blinkCount_ = 0;
    SetTextColor(LabelMaxW, Qt::black);
    SetTextColor(LabelMaxH, Qt::black);
    LabelMaxW->setText(QString("Max %1 pixels").arg(FullBmp.Width()));
    LabelMaxH->setText(QString("Max %1 pixels").arg(FullBmp.Height()));
    LabelMaxW->adjustSize();
    LabelMaxH->adjustSize();
    // No rectangle is chosen at opening: the frame is hidden until a band is drawn or a size
    // typed, and OK without one changes nothing. It keeps its place from the last opening while
    // that lies inside this picture's preview.
    ImgKuang->hide();
    if (!imgCrop->rect().contains(ImgKuang->geometry()))
      ImgKuang->setGeometry(0, 0, std::min(10, imgCrop->width()), std::min(10, imgCrop->height()));
    settingUp_ = true;
    EditW->setText("10");
    EditH->setText("10");
    settingUp_ = false;
  });
}

void TFormCrop::FormClose() {
  Timer1->stop();
  Timer2->stop();
  bandActive_ = false;
  frameDragging_ = false;
  TToolForm::FormClose();
}

void TFormCrop::PlaceFrame(int Left, int Top, int Width, int Height) {
  const int pw = PanelMain->width(), ph = PanelMain->height();
  Left = std::clamp(Left, 0, std::max(pw - 1, 0));
  Top = std::clamp(Top, 0, std::max(ph - 1, 0));
  Width = std::clamp(Width, 1, std::max(pw - Left, 1));
  Height = std::clamp(Height, 1, std::max(ph - Top, 1));
  ImgKuang->setGeometry(Left, Top, Width, Height);
  ImgKuang->show();
  ImgKuang->raise();
  ImgKuang->update();
}

void TFormCrop::FrameToEdits() {
  EditW->setText(QString::number(ToPicture(ImgKuang->width(), true)));
  EditH->setText(QString::number(ToPicture(ImgKuang->height(), false)));
}

// ---- The rubber band ----

void TFormCrop::imgToumingMouseDown(int X, int Y) {
  bandActive_ = true;
  ImgKuang->hide();
  X = std::clamp(X, 0, std::max(PanelMain->width() - 1, 0));
  Y = std::clamp(Y, 0, std::max(PanelMain->height() - 1, 0));
  bandStart_ = bandEnd_ = Point(X, Y);
  imgTouming->update();
}

void TFormCrop::imgToumingMouseMove(int X, int Y) {
  if (!bandActive_) return;
  X = std::clamp(X, 0, std::max(PanelMain->width() - 1, 0));
  Y = std::clamp(Y, 0, std::max(PanelMain->height() - 1, 0));
  bandEnd_ = Point(X, Y);
  imgTouming->update();
  EditW->setText(QString::number(ToPicture(std::abs(bandEnd_.X - bandStart_.X), true)));
  EditH->setText(QString::number(ToPicture(std::abs(bandEnd_.Y - bandStart_.Y), false)));
}

void TFormCrop::imgToumingMouseUp(int X, int Y) {
  if (!bandActive_) return;
  bandActive_ = false;
  // A plain click leaves a band of no size: the frame keeps one pixel of the preview.
  PlaceFrame(std::min(bandStart_.X, bandEnd_.X), std::min(bandStart_.Y, bandEnd_.Y),
             std::abs(bandEnd_.X - bandStart_.X), std::abs(bandEnd_.Y - bandStart_.Y));
  imgTouming->update();
}

// ---- The frame ----

void TFormCrop::ImgKuangMouseDown(int X, int Y) {
  ImgKuangMouseMove(X, Y);  // the zone under the mouse
  frameDragging_ = true;
  dragStart_ = dragCurrent_ = Point(X, Y);
  startWidth_ = ImgKuang->width();
  startHeight_ = ImgKuang->height();
  startLeft_ = ImgKuang->x();
  startTop_ = ImgKuang->y();
}

void TFormCrop::ImgKuangMouseUp(int X, int Y) {
  frameDragging_ = false;
}

void TFormCrop::ImgKuangMouseMove(int X, int Y) {
  const int fw = ImgKuang->width(), fh = ImgKuang->height();
  if (!frameDragging_) {
    // A later match replaces an earlier one. While a drag goes on the zone stays the one it
    // began in: a frame resized down to a sliver must not turn its other edge into the handle.
    dragZone_ = "center";
    Qt::CursorShape cursor = Qt::SizeAllCursor;
    if (X > fw - kEdgeZone) dragZone_ = "right", cursor = Qt::SizeHorCursor;
    if (X < kEdgeZone) dragZone_ = "left", cursor = Qt::SizeHorCursor;
    if (Y > fh - kEdgeZone) dragZone_ = "bottom", cursor = Qt::SizeVerCursor;
    if (Y < kEdgeZone) dragZone_ = "top", cursor = Qt::SizeVerCursor;
    ImgKuang->setCursor(cursor);
    return;
  }
  dragCurrent_ = Point(X, Y);
  const int dx = X - dragStart_.X, dy = Y - dragStart_.Y;
  const int pw = PanelMain->width(), ph = PanelMain->height();
  int left = ImgKuang->x(), top = ImgKuang->y(), width = fw, height = fh;
  if (dragZone_ == "center") {
    left = std::clamp(left + dx, 0, std::max(pw - fw, 0));
    top = std::clamp(top + dy, 0, std::max(ph - fh, 0));
    ImgKuang->move(left, top);
    return;
  }
  if (dragZone_ == "right") {
    width = startWidth_ + dx;
  } else if (dragZone_ == "left") {
    left = std::clamp(left + dx, 0, startLeft_ + startWidth_ - 1);
    width = startLeft_ + startWidth_ - left;
  } else if (dragZone_ == "bottom") {
    height = startHeight_ + dy;
  } else if (dragZone_ == "top") {
    top = std::clamp(top + dy, 0, startTop_ + startHeight_ - 1);
    height = startTop_ + startHeight_ - top;
  }
  PlaceFrame(left, top, width, height);
  FrameToEdits();
}

// ---- The edits ----

void TFormCrop::EditChange(TFlatEdit* Edit, QTimer* Timer, bool Horizontal) {
  if (bandActive_ || frameDragging_ || settingUp_) return;
  const QString text = Edit->text();
  if (text.isEmpty()) return;
  const int max = Horizontal ? FullBmp.Width() : FullBmp.Height();
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (!ok) {
    // Only pasting brings anything but digits here, or more digits than a number holds.
    ShowError(QString("Invalid value! Type a %1 from 1 to %2 pixels.")
                  .arg(Horizontal ? "width" : "height")
                  .arg(max)
                  .toStdString());
    Edit->setText(QString::number(
        ToPicture(Horizontal ? ImgKuang->width() : ImgKuang->height(), Horizontal)));
    return;
  }
  if (v < 0) {
    Edit->setText("10");
    return;
  }
  if (v > max) {
    Edit->setText(QString::number(max));
    Timer->start();  // the maximum label blinks
    return;
  }
  // Both edits give the frame's size; one that holds no number keeps the frame's side.
  const auto side = [&](TFlatEdit* e, bool horizontal) {
    bool good = false;
    const qlonglong n = e->text().toLongLong(&good);
    return good ? ToPreview(std::max<qlonglong>(n, 0), horizontal)
                : (horizontal ? ImgKuang->width() : ImgKuang->height());
  };
  PlaceFrame(0, 0, side(EditW, true), side(EditH, false));
}

void TFormCrop::EditWChange() {
  EditChange(EditW, Timer1, true);
}

void TFormCrop::EditHChange() {
  EditChange(EditH, Timer2, false);
}

void TFormCrop::EditWKeyPress(QChar& Key) {
  DigitsOnly(Key);
}

void TFormCrop::EditHKeyPress(QChar& Key) {
  DigitsOnly(Key);
}

namespace {

// One tick of a blinking maximum label: black and red by turns; after 11 ticks it stops black.
void BlinkTick(QLabel* Label, QTimer* Timer, int& Count) {
  const bool black = Label->palette().color(QPalette::WindowText) == QColor(Qt::black);
  SetTextColor(Label, black ? QColor(Qt::red) : QColor(Qt::black));
  if (++Count > 10) {
    Timer->stop();
    SetTextColor(Label, Qt::black);
    Count = 0;
  }
}

}  // namespace

void TFormCrop::Timer1Timer() {
  BlinkTick(LabelMaxW, Timer1, blinkCount_);
}

void TFormCrop::Timer2Timer() {
  BlinkTick(LabelMaxH, Timer2, blinkCount_);
}

// ---- OK and Cancel ----

namespace {

// The number in a size edit; an empty text or one that is no number is refused with a message.
int64_t ReadSize(const TFlatEdit* Edit, const char* What, int Max) {
  bool ok = false;
  const qlonglong v = Edit->text().toLongLong(&ok);
  if (!ok || v < 0)
    throw Exception(
        QString("Invalid value! Type a %1 from 1 to %2 pixels.").arg(What).arg(Max).toStdString());
  return v;
}

}  // namespace

TRect TFormCrop::CropRect() const {
  const int64_t W = FullBmp.Width(), H = FullBmp.Height();
  int64_t w = ReadSize(EditW, "width", static_cast<int>(W));
  int64_t h = ReadSize(EditH, "height", static_cast<int>(H));
  // The preview mapping can place the frame a few pixels past the picture's edge: the rectangle
  // is clipped to the picture.
  const int64_t x = std::clamp<int64_t>(ToPicture(ImgKuang->x(), true), 0, W - 1);
  const int64_t y = std::clamp<int64_t>(ToPicture(ImgKuang->y(), false), 0, H - 1);
  w = std::min(w, W - x);
  h = std::min(h, H - y);
  const TSize size = CheckedPictureSize(w, h);
  return Bounds(static_cast<int>(x), static_cast<int>(y), size.cx, size.cy);
}

void TFormCrop::QorvShadowButton2Click() {
  if (!FormMain) return;
  // Without a rectangle there is nothing to cut: the picture stays as it is.
  if (ImgKuang->isHidden()) {
    Close();
    return;
  }
  // A refused number leaves the window open for another try.
  FormMain->Guard([&] {
    const TRect r = CropRect();
    ApplyToFullBmp(
        [&] {
          TBitmap cut = CropPicture(FullBmp, r);
          GeometryLog.push_back(CropLogText(r));
          FullBmp.Swap(cut);
        },
        [] { FormMain->ShowSizeText(); });
  });
}

void TFormCrop::QorvShadowButton3Click() {
  Close();
}
