/*
 * Implements an anti-aliased label widget and the parameter objects that feed it. Every setter on
 * the control or on its effect object ends in TAAGraphicControl::Changed, which calls the virtual
 * Reset only once the control is loaded and auto-update is on. For an opaque label,
 * TAALabel::Reset renders the background and caption into an off-screen buffer, and paintEvent
 * later copies that buffer to the screen through PaintCanvas. A transparent label keeps no buffer:
 * each paint grabs the parent's pixels under the label and draws the text over them. Quality and
 * effect live in the control's renderer, so the effect object reads and writes them through its
 * control.
 */
#include "controls/AACtrls.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstring>

// ---- TCustomParam ----

TCustomParam::TCustomParam(TAAGraphicControl* Control, TAANotifyEvent OnChanged)
    : TNotifyClass(std::move(OnChanged)), control_(Control) {
  // Editing the background picture re-renders the label, just as the other setters do.
  backGround_.OnChange = [this] { Changed(); };
}

// These setters return early on an equal value, so reassigning a value costs no re-render.
void TCustomParam::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Changed();
}

void TCustomParam::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  transparent_ = Value;
  Changed();
}

void TCustomParam::SetLayout(TTextLayout Value) {
  if (layout_ == Value) return;
  layout_ = Value;
  Changed();
}

void TCustomParam::SetBackGroundMode(TBackGroundMode Value) {
  if (backGroundMode_ == Value) return;
  backGroundMode_ = Value;
  Changed();
}

// ---- TAAFontEffect ----

TAAQuality TAAFontEffect::Quality() const {
  // Quality is not stored here; it is read from the control's renderer.
  return Control()->AAFont().Quality();
}

void TAAFontEffect::SetQuality(TAAQuality Value) {
  if (Quality() == Value) return;
  Control()->AAFont().SetQuality(Value);
  Changed();
}

TAAEffect& TAAFontEffect::FontEffect() {
  return Control()->AAFont().Effect();
}

void TAAFontEffect::SetFontEffect(const TAAEffect& Value) {
  // Changed is called here explicitly, after the copy into the renderer's effect.
  FontEffect().Assign(Value);
  Changed();
}

TColor TAAFontEffect::BackColor() const {
  return Control()->Color();
}

void TAAFontEffect::SetBackColor(TColor Value) {
  // No Changed here: the control's SetColor re-renders by itself and also clears ParentColor.
  Control()->SetColor(Value);
}

void TAAFontEffect::Assign(const TAAFontEffect& Source) {
  // Each setter below calls Changed on its own when its value differs, so one Assign can re-render
  // several times.
  if (this == &Source) return;
  SetAlignment(Source.Alignment());
  SetTransparent(Source.Transparent());
  SetLayout(Source.Layout());
  SetBackGroundMode(Source.BackGroundMode());
  SetBackGround(Source.BackGround());
  SetQuality(Source.Quality());
  // The effect is read from Source's control, so copying between two labels copies their
  // renderers' effects.
  SetFontEffect(Source.Control()->AAFont().Effect());
}

// ---- TAAGraphicControl ----

TAAGraphicControl::TAAGraphicControl(QWidget* Parent)
    : QWidget(Parent), aaFont_(std::make_unique<TAAFontEx>(nullptr)) {
  // The renderer starts without a canvas; Place binds one for each render. Edits to its effect
  // re-render the label.
  aaFont_->Effect().OnChanged = [this](TNotifyClass* sender) { Changed(sender); };
  // Without tracking, mouseMoveEvent would fire only while a button is held, and OnMouseMove would
  // miss plain hovering.
  setMouseTracking(true);
}

TAAGraphicControl::~TAAGraphicControl() {
  destroying_ = true;
}

void TAAGraphicControl::SetCaption(const std::string& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Changed();
}

void TAAGraphicControl::SetFont(const TFont& Value) {
  // ParentFont is cleared even when the font is unchanged.
  parentFont_ = false;
  if (font_ == Value) return;
  font_ = Value;
  Changed();
}

void TAAGraphicControl::SetColor(TColor Value) {
  parentColor_ = false;
  if (color_ == Value) return;
  color_ = Value;
  Changed();
}

void TAAGraphicControl::SetBorder(int Value) {
  // A negative border counts as 0, e.g. -3 becomes 0.
  Value = std::max(Value, 0);
  if (border_ == Value) return;
  border_ = Value;
  Changed();
}

void TAAGraphicControl::SetAutoSize(bool Value) {
  // There is no equality check, so setting AutoSize always re-renders and re-fits the size.
  autoSize_ = Value;
  Changed();
}

void TAAGraphicControl::SetAlign(TAlign Value) {
  if (align_ == Value) return;
  align_ = Value;
  Changed();
}

void TAAGraphicControl::Loaded() {
  loaded_ = true;
  LoadedEffect();
}

// Besides a render already in progress, changes are ignored before loading, with auto-update off,
// during destruction, and while an update count is held.
void TAAGraphicControl::Changed(TNotifyClass*) {
  // A size change made while re-rendering is part of that rendering.
  if (!loaded_ || !autoUpdate_ || destroying_ || updateCount_ != 0 || resetting_) return;
  resetting_ = true;
  // The guard clears resetting_ even if Reset throws.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{resetting_};
  Reset();
}

void TAAGraphicControl::paintEvent(QPaintEvent*) {
  if (destroying_) return;
  // A first paint counts as loading if Loaded was never called, so the content is rendered before
  // it is drawn.
  if (!loaded_) {
    loaded_ = true;
    LoadedEffect();
  }
  if (painting_) return;
  painting_ = true;
  {
    // The painter is scoped so it ends before painting_ is cleared.
    QPainter painter(this);
    PaintCanvas(painter);
  }
  painting_ = false;
}

void TAAGraphicControl::resizeEvent(QResizeEvent* event) {
  // The initial -1 values make the first real size count as a change.
  if (height() != lastHeight_ || width() != lastWidth_) {
    lastHeight_ = height();
    lastWidth_ = width();
    Changed();
  }
  QWidget::resizeEvent(event);
}

void TAAGraphicControl::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TAAGraphicControl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
}

void TAAGraphicControl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
  // A click needs a left-button release inside the control; releasing outside cancels it. Where
  // the press happened is not checked.
  if (event->button() == Qt::LeftButton && rect().contains(p) && OnClick) OnClick(this);
}

void TAAGraphicControl::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick(this);
}

void TAAGraphicControl::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TAAGraphicControl::leaveEvent(QEvent*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---- TAALabel ----

TAALabel::TAALabel(QWidget* Parent)
    : TAAGraphicControl(Parent), effect_(this, [this](TNotifyClass* s) { Changed(s); }) {
  resize(46, 12);
}

TAALabel::~TAALabel() {
  // The base destructor runs only after this class's members are gone, so the flag is set here to
  // silence Changed while effect_ and buffer_ are destroyed.
  destroying_ = true;
}

// With AutoSize, alNone fits both sides; alLeft and alRight fit only the width; alTop and alBottom
// fit only the height. For example, a 40x14 caption with border 2 under alNone gives 44x18.
TPoint TAALabel::Place(TCanvas& Canvas) {
  TAAFontEx& r = AAFont();
  r.SetCanvas(&Canvas);
  Canvas.Font = Font();
  const TSize s = r.TextExtent(Caption());
  const int b = Border();
  if (AutoSize()) {
    int w = width(), h = height();
    if (Align() == alNone || Align() == alLeft || Align() == alRight) w = s.cx + 2 * b;
    if (Align() == alNone || Align() == alTop || Align() == alBottom) h = s.cy + 2 * b;
    // The resize raises resizeEvent and then Changed, which is ignored while Reset is running.
    if (w != width() || h != height()) resize(std::max(w, 0), std::max(h, 0));
  }
  TPoint at{b, b};
  // With width 100, text width 40 and border 2: right alignment puts the text at 58, centring at
  // 30. Centring ignores the border.
  if (effect_.Alignment() == taRightJustify)
    at.X = width() - b - s.cx;
  else if (effect_.Alignment() == taCenter)
    at.X = (width() - s.cx) / 2;
  if (effect_.Layout() == tlCenter)
    at.Y = (height() - s.cy) / 2;
  else if (effect_.Layout() == tlBottom)
    at.Y = height() - b - s.cy;
  return at;
}

void TAALabel::DrawBackground(TCanvas& Canvas) {
  const int w = width(), h = height();
  Canvas.Brush.Color = Color();
  Canvas.Brush.Style = TBrushStyle::bsSolid;
  Canvas.FillRect(Rect(0, 0, w, h));
  // With no picture, only the colour fill remains.
  if (effect_.IsBackEmpty()) return;
  // The background modes are the texture modes, in the same order.
  DrawPictureByMode(Canvas, w, h, *effect_.BackGround().Graphic(),
                    static_cast<TTextureMode>(effect_.BackGroundMode()));
}

void TAALabel::DrawText(TCanvas& Canvas, TPoint At) {
  Canvas.Brush.Color = Color();
  Canvas.Brush.Style = TBrushStyle::bsClear;
  try {
    AAFont().TextOut(At.X, At.Y, Caption());
  } catch (const std::exception&) {
    // Text too large to render: the label shows its background only. No exception may leave a
    // paint or change handler.
  }
}

void TAALabel::Reset() {
  if (!effect_.Transparent()) {
    try {
      TCanvas& canvas = buffer_.Canvas();
      // Place runs before SetSize, so an auto-size resize is already in effect when the buffer is
      // sized.
      const TPoint at = Place(canvas);
      buffer_.SetSize(std::max(width(), 0), std::max(height(), 0));
      DrawBackground(canvas);
      DrawText(canvas, at);
    } catch (const std::exception&) {
      // After a failed render the buffer is empty, and PaintCanvas then draws nothing.
      buffer_.SetSize(0, 0);
    }
  } else {
    TBitmap probe;
    // Only the auto-size fit happens here; a transparent label draws its text at paint time.
    Place(probe.Canvas());
  }
  // The renderer is unbound because the probe's canvas dies at the end of its scope.
  AAFont().SetCanvas(nullptr);
  // The base Reset schedules a repaint.
  TAAGraphicControl::Reset();
}

void TAALabel::PaintCanvas(QPainter& Painter) {
  if (grabbing_) return;  // the parent is being drawn for what lies behind us
  if (!effect_.Transparent()) {
    if (buffer_.Empty()) return;
    // The QImage wraps the buffer's memory without copying it: three bytes per pixel in blue,
    // green, red order, at the bitmap's stride.
    const QImage image(buffer_.ScanLine(0), buffer_.Width(), buffer_.Height(), buffer_.Stride(),
                       QImage::Format_BGR888);
    Painter.drawImage(0, 0, image);
    return;
  }
  // Transparent: the text is blended straight over what the parent shows behind the label.
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  TBitmap back;
  try {
    back.SetSize(w, h);
  } catch (const std::exception&) {
    return;
  }
  if (QWidget* parent = parentWidget()) {
    // The parent's own painting under the label (its background and what it draws itself).
    QImage behind(w, h, QImage::Format_BGR888);
    // Areas the parent does not paint stay black.
    behind.fill(Qt::black);
    // If the label is painted again inside render, that nested paint returns at once.
    grabbing_ = true;
    // The label's geometry, in parent coordinates, is rendered to the image origin.
    parent->render(&behind, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    grabbing_ = false;
    // Rows are copied one at a time because the two images may have different strides.
    for (int y = 0; y < h; ++y)
      std::memcpy(back.ScanLine(y), behind.constScanLine(y), static_cast<size_t>(w) * 3);
  }
  TCanvas& canvas = back.Canvas();
  const TPoint at = Place(canvas);
  DrawText(canvas, at);
  AAFont().SetCanvas(nullptr);
  const QImage image(back.ScanLine(0), back.Width(), back.Height(), back.Stride(),
                     QImage::Format_BGR888);
  Painter.drawImage(0, 0, image);
}
