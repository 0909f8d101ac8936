/*
 * Draws a colour swatch and turns clicks on it into a signal. The setters store state and schedule
 * a repaint. paintEvent draws either a thin border or a three-ring selected frame around the
 * colour fill. A left press followed by a left release inside the swatch emits Clicked.
 * SelectInRow keeps a group consistent by setting Selected on each of its members.
 */
#include "controls/ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/FlatUtilitys.h"

namespace {

// The flat look's border around a swatch, and the darker frame of the chosen one.
constexpr TColor kBorder = 0x8396A0;
constexpr TColor kChosen = 0x202020;

}  // namespace

// The hand cursor matches clickable_ being true by default.
TColorSwatch::TColorSwatch(QWidget* parent, TColor color) : QWidget(parent), color_(color) {
  resize(20, 20);
  setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  update();
}

void TColorSwatch::SetSelected(bool value) {
  if (selected_ == value) return;
  selected_ = value;
  update();
}

void TColorSwatch::SetClickable(bool value) {
  if (clickable_ == value) return;
  clickable_ = value;
  // A pending press is dropped, so it cannot fire after clickability is switched back on.
  pressed_ = false;
  if (value)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void TColorSwatch::SelectInRow(const std::vector<TColorSwatch*>& Row, TColorSwatch* Chosen) {
  for (TColorSwatch* s : Row)
    if (s) s->SetSelected(s == Chosen);
  // A Chosen swatch outside the row is still selected.
  if (Chosen) Chosen->SetSelected(true);
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TRect all{0, 0, width(), height()};
  if (selected_) {
    // Two dark pixels, then one white, around the colour: visible on light and dark colours.
    FlatUtilitys::FrameRect(p, all, kChosen);
    // Each ring is inset one pixel, with Right and Bottom exclusive; for 20x20 the fill covers
    // 3..16, a 14x14 square.
    FlatUtilitys::FrameRect(p, {1, 1, width() - 1, height() - 1}, kChosen);
    FlatUtilitys::FrameRect(p, {2, 2, width() - 2, height() - 2}, clWhite);
    FlatUtilitys::FillRect(p, {3, 3, width() - 3, height() - 3}, color_);
  } else {
    FlatUtilitys::FrameRect(p, all, kBorder);
    FlatUtilitys::FillRect(p, {1, 1, width() - 1, height() - 1}, color_);
  }
}

void TColorSwatch::mousePressEvent(QMouseEvent* event) {
  // A press is only recorded here; the signal waits for the release.
  if (clickable_ && isEnabled() && event->button() == Qt::LeftButton) pressed_ = true;
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool pressed = pressed_;
  // The press is cleared before the test, so one press gives at most one click, and a release
  // outside the swatch cancels it.
  pressed_ = false;
  if (pressed && clickable_ && rect().contains(event->position().toPoint())) emit Clicked(this);
}
