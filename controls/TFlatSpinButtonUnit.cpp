/*
 * Gives a flat speed button auto-repeat. A left press clicks at once and starts a timer that first
 * fires after 400 ms, then every 100 ms, and the release stops it. TSpinButton owns two such
 * arrows, forwards their onClick as onUpClick and onDownClick, and filters their presses to move
 * focus to FocusControl or to itself. It also tracks which arrow carries the focus mark, which the
 * Space, Up and Down keys act on.
 */
#include "controls/TFlatSpinButtonUnit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <exception>

#include "platform/Services.h"

using namespace FlatUtilitys;

// ---- TTimerSpeedButton ----

TTimerSpeedButton::TTimerSpeedButton(QWidget* parent) : TFlatSpeedButton(parent) {}

TTimerSpeedButton::~TTimerSpeedButton() = default;

void TTimerSpeedButton::SetFocusFlag(bool Value) {
  if (focusFlag_ == Value) return;
  focusFlag_ = Value;
  update();
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent* event) {
  TFlatSpeedButton::mousePressEvent(event);
  // The base press runs first, so the state is Pressed and Dragging is true before Click runs.
  // With the timer off, a right-button press or a disabled button only gets the base handling.
  if (!allowTimer_ || event->button() != Qt::LeftButton || !isEnabled()) return;
  if (!timer_) {
    // The timer is created at the first press and connected once; later presses reuse it.
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { TimerExpired(); });
  }
  // Each press resets the first delay to 400 ms, because TimerExpired leaves the interval at 100.
  timer_->setInterval(400);
  timer_->start();
  // The click happens on the press; ClickOnRelease is false while the timer is allowed, so the
  // release does not click again.
  Click();
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  TFlatSpeedButton::mouseReleaseEvent(event);
  if (timer_) timer_->stop();
}

bool TTimerSpeedButton::HoldsMouse() const {
  // A modal dialog or popup of another window takes the mouse, and a hidden button has lost it;
  // either way the release will not come here.
  const QWidget* modal = QApplication::activeModalWidget();
  const QWidget* popup = QApplication::activePopupWidget();
  return isVisible() && (QGuiApplication::mouseButtons() & Qt::LeftButton) &&
         (!modal || modal == window()) && !popup;
}

void TTimerSpeedButton::TimerExpired() {
  // The clicks come at 0 ms (the press), 400, 500, 600 and so on while the arrow is held.
  timer_->setInterval(100);
  if (!Dragging()) {
    // The press ended without a release here (the button was disabled): nothing to repeat.
    timer_->stop();
    return;
  }
  if (!HoldsMouse()) {
    // The press was lost: end it as a release off the button, which clicks nothing.
    const QPointF off(-1, -1);
    QMouseEvent release(QEvent::MouseButtonRelease, off, mapToGlobal(off), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
    return;
  }
  // Off the button while held, the ticks go on without clicking until the pointer comes back.
  if (State() != TButtonState::Pressed) return;
  try {
    Click();
  } catch (const std::exception& e) {
    // A failing click must not repeat ten times a second, nor leave the event loop.
    timer_->stop();
    ShowError(e.what());
  }
}

void TTimerSpeedButton::paintEvent(QPaintEvent* event) {
  TFlatSpeedButton::paintEvent(event);
  // The mark is inset 3 pixels on each side; for example, an 11 x 10 arrow gets it on x 3..8 and y
  // 3..7.
  if (!focusFlag_ || width() < 7 || height() < 7) return;
  QPainter canvas(this);
  DrawFocusMark(canvas, Rect(3, 3, width() - 3, height() - 3));
}

// ---- TSpinButton ----

namespace {

// A five-pixel triangle on a 7 x 4 cell; the key colour in the bottom-left corner is left out
// when the glyph is drawn.
constexpr TColor kArrowKey = clOlive;

TBitmap Arrow(bool up) {
  TBitmap bmp(7, 4);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = kArrowKey;
  c.FillRect(Rect(0, 0, 7, 4));
  c.Brush.Color = clBlack;
  // Rows are 5, 3 and 1 pixels wide, centred on column 3; for the up arrow the widest row is at
  // the bottom (y 2), and for the down arrow it is at the top.
  for (int i = 0; i < 3; ++i) {
    const int y = up ? 2 - i : i;
    c.FillRect(Rect(1 + i, y, 6 - i, y + 1));
  }
  return bmp;
}

}  // namespace

TBitmap TSpinButton::FlatUpBitmap() {
  return Arrow(true);
}
TBitmap TSpinButton::FlatDownBitmap() {
  return Arrow(false);
}

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent) {
  upButton_ = new TTimerSpeedButton(this);
  upButton_->setObjectName("UpButton");
  downButton_ = new TTimerSpeedButton(this);
  downButton_->setObjectName("DownButton");
  // The event filter lets the spin button see each left press before the arrow handles it.
  for (TTimerSpeedButton* b : {upButton_, downButton_}) {
    b->SetAllowTimer(true);
    b->installEventFilter(this);
  }
  connect(upButton_, &TFlatSpeedButton::onClick, this, &TSpinButton::onUpClick);
  connect(downButton_, &TFlatSpeedButton::onClick, this, &TSpinButton::onDownClick);
  focusedButton_ = upButton_;
  // Empty bitmaps install the built-in arrows.
  SetUpGlyph(TBitmap());
  SetDownGlyph(TBitmap());
  // With no focus policy, SetFocusBtn only records the arrow and never draws a mark.
  setFocusPolicy(Qt::NoFocus);
  resize(21, 10);
  // Places both arrows now, at the height just set.
  AdjustSize();
}

TSpinButton::~TSpinButton() = default;

const TBitmap& TSpinButton::UpGlyph() const {
  return upButton_->Glyph();
}
const TBitmap& TSpinButton::DownGlyph() const {
  return downButton_->Glyph();
}

void TSpinButton::SetUpGlyph(const TBitmap& Value) {
  SetArrowGlyph(upButton_, Value, FlatUpBitmap(), blGlyphTop);
}

void TSpinButton::SetDownGlyph(const TBitmap& Value) {
  SetArrowGlyph(downButton_, Value, FlatDownBitmap(), blGlyphBottom);
}

void TSpinButton::SetArrowGlyph(TTimerSpeedButton* button, const TBitmap& Value,
                                const TBitmap& builtIn, TButtonLayout layout) {
  // A given glyph keeps whatever NumGlyphs, Margin and Layout the button has, except that SetGlyph
  // may derive NumGlyphs from its shape.
  if (!Value.Empty()) {
    button->SetGlyph(Value);
    return;
  }
  button->SetGlyph(builtIn);
  // The 7 x 4 arrow's width is not a multiple of its height, so SetGlyph leaves NumGlyphs
  // unchanged; it has to be set to 1 here.
  button->SetNumGlyphs(1);
  button->SetMargin(2);
  button->SetLayout(layout);
}

int TSpinButton::UpNumGlyphs() const {
  return upButton_->NumGlyphs();
}
void TSpinButton::SetUpNumGlyphs(int Value) {
  upButton_->SetNumGlyphs(Value);
}
int TSpinButton::DownNumGlyphs() const {
  return downButton_->NumGlyphs();
}
void TSpinButton::SetDownNumGlyphs(int Value) {
  downButton_->SetNumGlyphs(Value);
}

void TSpinButton::AdjustSize() {
  // Side by side, overlapping by one pixel.
  upButton_->setGeometry(0, 0, 11, height());
  downButton_->setGeometry(10, 0, 11, height());
}

void TSpinButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AdjustSize();
}

void TSpinButton::SetFocusBtn(TTimerSpeedButton* button) {
  // When the spin button cannot show focus, or the arrow is already the focused one, the arrow is
  // just recorded and no flags change.
  if (focusPolicy() == Qt::NoFocus || !isEnabled() || button == focusedButton_) {
    focusedButton_ = button;
    return;
  }
  focusedButton_->SetFocusFlag(false);
  focusedButton_ = button;
  // The mark moves only while the spin button has focus; otherwise focusInEvent shows it later.
  if (hasFocus()) {
    focusedButton_->SetFocusFlag(true);
    update();
  }
}

void TSpinButton::ArrowPressed(TTimerSpeedButton* button) {
  SetFocusBtn(button);
  // A FocusControl that has been destroyed reads as null, and the spin button then takes focus
  // itself if it is tab-focusable. A target that exists but cannot take focus leaves focus where
  // it is.
  QWidget* target = focusControl_;
  if (target && target->focusPolicy() & Qt::TabFocus && target->isEnabled() &&
      target->isVisible() && !target->hasFocus()) {
    target->setFocus(Qt::MouseFocusReason);
  } else if (!target && focusPolicy() & Qt::TabFocus && isEnabled() && !hasFocus()) {
    setFocus(Qt::MouseFocusReason);
  }
}

bool TSpinButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The base result lets the press still reach the arrow, so focus moves before the arrow's own
    // press handler clicks.
    if (watched == upButton_) ArrowPressed(upButton_);
    if (watched == downButton_) ArrowPressed(downButton_);
  }
  return QWidget::eventFilter(watched, event);
}

void TSpinButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      // Space clicks the arrow that carries the mark; Up and Down move the mark first, then click.
      focusedButton_->Click();
      return;
    case Qt::Key_Up:
      SetFocusBtn(upButton_);
      upButton_->Click();
      return;
    case Qt::Key_Down:
      SetFocusBtn(downButton_);
      downButton_->Click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TSpinButton::focusInEvent(QFocusEvent* event) {
  // The mark on the focused arrow follows the spin button's own focus.
  focusedButton_->SetFocusFlag(true);
  QWidget::focusInEvent(event);
}

void TSpinButton::focusOutEvent(QFocusEvent* event) {
  focusedButton_->SetFocusFlag(false);
  QWidget::focusOutEvent(event);
}
