/*
 * Implements the slider widget. Every paint, press and move first recomputes the geometry from the
 * current size, orientation and thumb size, because a hidden control may have been resized without
 * a resize event. CalcTrackLimits sets the track's two ends along the axis and must run before
 * CalcTrackRect, which builds the track band and the wider hit band from those ends. CalcThumbRect
 * centres the thumb on thumbPos_. ValueToPos maps value_ to thumbPos_, and a left-button drag maps
 * the pointer back through PosToValue, storing the value and emitting onChangedValue on every
 * counted move.
 */
#include "controls/tovTracker.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/FlatUtilitys.h"

namespace {

using FlatUtilitys::FillRect;
using FlatUtilitys::Frame3D;
using FlatUtilitys::ToQColor;

// A half-open test that matches TRect's excluded right and bottom edges, so a point at x == Right
// is outside.
bool Contains(const TRect& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

TtovTracker::TtovTracker(QWidget* parent) : QWidget(parent) {
  // With the default 20 x 16 thumb and a track 6 thick: trackStart_ = 20 / 2 + 5 = 15 and
  // trackEnd_ = 150 - 15 = 135. The track band is (15, 9)-(135, 15), and the hit band grows it by
  // (16 - 6) / 2 = 5 to rows 4..20. Value 0 puts the thumb at (5, 4)-(25, 20).
  resize(150, 24);
  CalcTrackLimits();
  CalcTrackRect();
  ValueToPos();
}

TtovTracker::~TtovTracker() = default;

void TtovTracker::SetValue(int value) {
  // Rejected rather than clamped; no signal is sent either way.
  if (value < minimum_ || value > maximum_) return;
  value_ = value;
  ValueToPos();
}

void TtovTracker::SetMinimum(int value) {
  // Keeps Minimum < Maximum by pushing Maximum up. With 0..100, SetMinimum(150) gives 150..151 and
  // raises a value of 40 to 150. INT_MAX has nothing above it, so it is ignored.
  if (value >= maximum_) {
    if (value == INT_MAX) return;
    maximum_ = value + 1;
  }
  minimum_ = value;
  if (value_ < minimum_) value_ = minimum_;
  if (value_ > maximum_) value_ = maximum_;
  ValueToPos();
}

void TtovTracker::SetMaximum(int value) {
  // The mirror of SetMinimum. With 0..100, SetMaximum(-5) gives -6..-5. INT_MIN is ignored because
  // nothing lies below it.
  if (value <= minimum_) {
    if (value == INT_MIN) return;
    minimum_ = value - 1;
  }
  maximum_ = value;
  if (value_ > maximum_) value_ = maximum_;
  if (value_ < minimum_) value_ = minimum_;
  ValueToPos();
}

void TtovTracker::SetOrientation(TttbOrientation value) {
  orientation_ = value;
  CalcTrackLimits();
  CalcTrackRect();
  ValueToPos();
}

void TtovTracker::SetBackBitmap(const TBitmap& value) {
  backBitmap_.Assign(value);
  update();
}

void TtovTracker::SetBackColor(TColor value) {
  StoreAndRepaint(backColor_, value);
}

void TtovTracker::SetBackBorder(bool value) {
  StoreAndRepaint(backBorder_, value);
}

void TtovTracker::SetTrackColor(TColor value) {
  StoreAndRepaint(trackColor_, value);
}

void TtovTracker::SetTrackBorder(bool value) {
  StoreAndRepaint(trackBorder_, value);
}

void TtovTracker::SetTumbColor(TColor value) {
  StoreAndRepaint(tumbColor_, value);
}

void TtovTracker::SetTumbBorder(bool value) {
  StoreAndRepaint(tumbBorder_, value);
}

void TtovTracker::SetTumbWidth(int value) {
  tumbWidth_ = value;
  ThumbSizeChanged();
}

void TtovTracker::SetTumbHeight(int value) {
  // Compared with the height in either orientation.
  if (value >= height()) return;
  tumbHeight_ = value;
  ThumbSizeChanged();
}

void TtovTracker::ThumbSizeChanged() {
  // The limits come first because the track rectangle is built from trackStart_ and trackEnd_. The
  // thumb rectangle uses the stored thumbPos_, which is not moved here.
  CalcTrackLimits();
  CalcThumbRect();
  CalcTrackRect();
  update();
}

void TtovTracker::SetTrackHeight(int value) {
  // The track runs along x when horizontal, so its thickness is limited by the height; when
  // vertical it is limited by the width.
  const int across = orientation_ == TttbOrientation::ttbHorizontal ? height() : width();
  if (value >= across) return;
  trackHeight_ = value;
  CalcTrackRect();
  update();
}

void TtovTracker::SetShowCaption(bool value) {
  StoreAndRepaint(showCaption_, value);
}

void TtovTracker::SetCaptionColor(TColor value) {
  StoreAndRepaint(captionColor_, value);
}

void TtovTracker::SetCaptionBold(bool value) {
  StoreAndRepaint(captionBold_, value);
}

void TtovTracker::DoChangedValue() {
  emit onChangedValue(this, value_);
}

void TtovTracker::CalcTrackLimits() {
  if (orientation_ == TttbOrientation::ttbHorizontal) {
    // Half the thumb plus a 5-pixel gap at each end keeps the thumb inside the control when it
    // sits at either end.
    trackStart_ = tumbWidth_ / 2 + 5;
    trackEnd_ = width() - trackStart_;
  } else {
    trackStart_ = tumbHeight_ / 2 + 5;
    trackEnd_ = height() - trackStart_;
  }
}

void TtovTracker::CalcTrackRect() {
  if (orientation_ == TttbOrientation::ttbHorizontal) {
    // The band is centred across the control, and an odd leftover goes to its thickness. For
    // example, height 25 and track 6 give m = 9 and a band from row 9 to 16, 7 rows thick. The hit
    // band widens it to the thumb's thickness, so a press on the thumb's overhang also counts.
    const int m = (height() - trackHeight_) / 2;
    trackRect_ = Rect(trackStart_, m, trackEnd_, height() - m);
    const int grow = (tumbHeight_ - trackHeight_) / 2;
    hitRect_ =
        Rect(trackRect_.Left, trackRect_.Top - grow, trackRect_.Right, trackRect_.Bottom + grow);
  } else {
    const int m = (width() - trackHeight_) / 2;
    trackRect_ = Rect(m, trackStart_, width() - m, trackEnd_);
    const int grow = (tumbWidth_ - trackHeight_) / 2;
    hitRect_ =
        Rect(trackRect_.Left - grow, trackRect_.Top, trackRect_.Right + grow, trackRect_.Bottom);
  }
}

void TtovTracker::CalcThumbRect() {
  const int p = thumbPos_;
  if (orientation_ == TttbOrientation::ttbHorizontal) {
    // Centred on thumbPos_ along the track. Because width / 2 is used on both sides, a thumb 21
    // wide is drawn 20 wide.
    const int m = (height() - tumbHeight_) / 2;
    thumbRect_ = Rect(p - tumbWidth_ / 2, m, p + tumbWidth_ / 2, height() - m);
  } else {
    const int m = (width() - tumbWidth_) / 2;
    thumbRect_ = Rect(m, p - tumbHeight_ / 2, width() - m, p + tumbHeight_ / 2);
  }
}

void TtovTracker::ValueToPos() {
  // A hidden control gets its resize event only when shown; its geometry follows the size now.
  CalcTrackLimits();
  CalcTrackRect();
  // The range is taken in 64 bits, so maximum_ - minimum_ cannot overflow near the int limits. For
  // example, value 50 of 0..100 on the track 15..135 gives 0.5 * 120 = 60, plus 15 = 75.
  const long double fraction = static_cast<long double>(int64_t(value_) - minimum_) /
                               static_cast<long double>(int64_t(maximum_) - minimum_);
  thumbPos_ = static_cast<int>(std::nearbyint(fraction * (trackEnd_ - trackStart_))) + trackStart_;
  CalcThumbRect();
  update();
}

int TtovTracker::PosToValue(int pos) const {
  // A track of no length has only one place, the minimum.
  if (trackEnd_ <= trackStart_) return minimum_;
  // The inverse of ValueToPos: position 75 on 15..135 gives 60 / 120 * 100 + 0 = 50. Positions are
  // not clamped here; the mouse handler passes only positions within the track.
  const long double v = static_cast<long double>(pos - trackStart_) / (trackEnd_ - trackStart_) *
                            static_cast<long double>(int64_t(maximum_) - minimum_) +
                        minimum_;
  return static_cast<int>(std::nearbyint(v));
}

void TtovTracker::mousePressEvent(QMouseEvent* event) {
  // Pressing alone changes nothing, but a press on the track starts a drag: a flick whose first
  // move already lies past an end still takes the thumb there. Elsewhere a drag starts with the
  // first move inside the track.
  CalcTrackLimits();
  CalcTrackRect();
  const QPoint pt = event->position().toPoint();
  // dragging_ is set afresh on every press, so a right-button press or a press off the hit band
  // clears it.
  dragging_ = event->button() == Qt::LeftButton && Contains(hitRect_, pt.x(), pt.y());
  event->accept();
}

void TtovTracker::mouseReleaseEvent(QMouseEvent* event) {
  // buttons() reports the state after the release. The drag therefore ends only once the left
  // button is no longer held, not when another button is let go.
  if (!(event->buttons() & Qt::LeftButton)) dragging_ = false;
  event->accept();
}

void TtovTracker::mouseMoveEvent(QMouseEvent* event) {
  // A move without the left button clears any drag still marked.
  if (!(event->buttons() & Qt::LeftButton)) {
    dragging_ = false;
    return;
  }
  CalcTrackLimits();
  CalcTrackRect();
  const QPoint pt = event->position().toPoint();
  const bool horizontal = orientation_ == TttbOrientation::ttbHorizontal;
  int along = horizontal ? pt.x() : pt.y();
  if (!Contains(hitRect_, pt.x(), pt.y())) {
    // Once a drag is under way, a pointer that ran past an end of the track (a fast drag, which
    // seldom stays on the track's narrow band) takes the thumb to that end, so both ends of the
    // range can be reached. Leaving the track sideways, beside it, freezes the thumb.
    if (!dragging_ || (along >= trackStart_ && along < trackEnd_)) return;
    // A control too small for a track has no end to reach.
    if (trackEnd_ < trackStart_) return;
    // Only the ends are reachable this way. For example, x = 200 on the track 15..135 becomes 135,
    // which PosToValue maps to the maximum.
    along = std::clamp(along, trackStart_, trackEnd_);
  }
  // A move inside the hit band starts a drag even when the press was elsewhere, so later moves
  // past the ends are then followed.
  dragging_ = true;
  thumbPos_ = along;
  value_ = PosToValue(along);
  CalcThumbRect();
  update();
  // Emitted on every counted move, even when the value did not change.
  DoChangedValue();
}

void TtovTracker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CalcTrackLimits();
  CalcTrackRect();
  ValueToPos();
}

void TtovTracker::paintEvent(QPaintEvent*) {
  CalcTrackLimits();
  CalcThumbRect();
  CalcTrackRect();
  QPainter p(this);
  const int w = width(), h = height();

  if (backBitmap_.Width() != 0 && backBitmap_.Height() != 0) {
    // Wraps the bitmap's own rows without copying them, read as blue, green, red bytes with the
    // bitmap's stride. It lives only for this paint, while backBitmap_ is unchanged.
    const QImage tile(backBitmap_.ScanLine(0), backBitmap_.Width(), backBitmap_.Height(),
                      backBitmap_.Stride(), QImage::Format_BGR888);
    const int bw = backBitmap_.Width(), bh = backBitmap_.Height();
    // Tiles from (0, 0) with enough rows and columns to cover the control. For example, h = 24
    // with a 10-pixel tile draws rows at 0, 10 and 20, and the widget clips the last.
    for (int row = 0; row <= h / bh; ++row)
      for (int col = 0; col <= w / bw; ++col) p.drawImage(col * bw, row * bh, tile);
  } else if (backBorder_) {
    // A black pen around, the brush inside.
    FlatUtilitys::FrameRect(p, Rect(0, 0, w, h), clBlack);
    FillRect(p, Rect(1, 1, w - 1, h - 1), backColor_);
  } else {
    // Without a pen the filled area leaves out the last column and row.
    FillRect(p, Rect(0, 0, w - 1, h - 1), backColor_);
  }

  FillRect(p, trackRect_, trackColor_);
  // The track's frame takes the thumb's two colours in the opposite order.
  if (trackBorder_) Frame3D(p, trackRect_, clBlack, clBtnHighlight, 1);

  TRect thumb = thumbRect_;
  FillRect(p, thumb, tumbColor_);
  Frame3D(p, thumb, clBtnHighlight, clBlack, 1);
  // The caption goes inside the frame, one pixel in on each side. A thumb 2 pixels or less across
  // leaves nothing, and no caption is drawn.
  thumb = Rect(thumb.Left + 1, thumb.Top + 1, thumb.Right - 1, thumb.Bottom - 1);

  if (showCaption_ && !thumb.IsEmpty()) {
    QFont f = font();
    f.setBold(captionBold_);
    p.setFont(f);
    p.setPen(ToQColor(captionColor_));
    const QRect box(thumb.Left, thumb.Top, thumb.Width(), thumb.Height());
    // Elided at the right to fit the inner width, so a long number keeps its leading digits.
    const QString text =
        QFontMetrics(f).elidedText(QString::number(value_), Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
}
