/*
 * Implements TGradientPanel. Every setter stores its value and schedules a repaint. The enter and
 * leave handlers track MouseInside and emit the matching signals. The press and release handlers
 * form a click from the left button. paintEvent draws either a plain raised panel or the gradient
 * with its caption, then the border on top.
 */
#include "controls/GradientPanel.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "controls/FlatUtilitys.h"

namespace {

// start * t + end * (1 - t), rounded.
int Mix(int start, int end, long double t) {
  // t = 1 gives start and t = 0 gives end; the gradient passes i / n as t, so its first line gets
  // end's value.
  return static_cast<int>(std::nearbyint(start * t + end * (1.0L - t)));
}

}  // namespace

TGradientPanel::TGradientPanel(QWidget* parent) : QWidget(parent) {
  resize(185, 41);
}

TGradientPanel::~TGradientPanel() = default;

void TGradientPanel::SetGradient(bool value) {
  gradient_ = value;
  update();
}

void TGradientPanel::SetGradientStartColor(TColor value) {
  gradientStartColor_ = value;
  update();
}

void TGradientPanel::SetGradientEndColor(TColor value) {
  gradientEndColor_ = value;
  update();
}

void TGradientPanel::SetGradientPosition(TGradientPosition value) {
  gradientPosition_ = value;
  update();
}

void TGradientPanel::SetHasBorder(bool value) {
  hasBorder_ = value;
  update();
}

void TGradientPanel::SetBorderColor(TColor value) {
  borderColor_ = value;
  update();
}

void TGradientPanel::SetCaption(const QString& value) {
  caption_ = value;
  update();
}

void TGradientPanel::SetAlignment(TAlignment value) {
  alignment_ = value;
  update();
}

void TGradientPanel::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  mouseInside_ = true;
  emit OnMouseEnter(this);
}

void TGradientPanel::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  mouseInside_ = false;
  emit OnMouseLeave(this);
}

void TGradientPanel::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms the click, so a release without one emits nothing.
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QWidget::mousePressEvent(event);
}

void TGradientPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed_) {
    pressed_ = false;
    // The click counts only when the release point is still inside the panel.
    if (rect().contains(event->position().toPoint())) emit OnClick(this);
  }
  QWidget::mouseReleaseEvent(event);
}

void TGradientPanel::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  // Nothing to fill, and the gradient's steps would divide by zero.
  if (w <= 0 || h <= 0) return;
  QPainter p(this);

  // Any alignment other than the two justified ones centres the caption.
  Qt::Alignment align = Qt::AlignHCenter;
  if (alignment_ == taLeftJustify) align = Qt::AlignLeft;
  if (alignment_ == taRightJustify) align = Qt::AlignRight;
  const int textFlags = Qt::TextSingleLine | Qt::TextExpandTabs;

  if (!gradient_) {
    // The plain panel: face colour, a raised bevel and the caption centred vertically.
    FlatUtilitys::FillRect(p, Rect(0, 0, w, h), clBtnFace);
    FlatUtilitys::Frame3D(p, Rect(0, 0, w, h), clBtnHighlight, clBtnShadow, 1);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // The caption box is inset by one pixel so the text stays inside the bevel.
    p.drawText(QRect(1, 1, w - 2, h - 2), align | Qt::AlignVCenter | textFlags, caption_);
  } else {
    const TColor s = ColorToRGB(gradientStartColor_), e = ColorToRGB(gradientEndColor_);
    const bool reversed = gradientPosition_ == TGradientPosition::gpRightToLeft ||
                          gradientPosition_ == TGradientPosition::gpBottomToTop;
    const TColor a = reversed ? e : s, b = reversed ? s : e;
    const bool columns = gradientPosition_ == TGradientPosition::gpLeftToRight ||
                         gradientPosition_ == TGradientPosition::gpRightToLeft;
    const int n = columns ? w : h;
    for (int i = 0; i < n; ++i) {
      const long double t = static_cast<long double>(i) / n;
      const QColor c(Mix(GetRValue(a), GetRValue(b), t), Mix(GetGValue(a), GetGValue(b), t),
                     Mix(GetBValue(a), GetBValue(b), t));
      if (columns)
        p.fillRect(i, 0, 1, h, c);
      else
        p.fillRect(0, i, w, 1, c);
    }
    // The caption in a band of the height of a "W", centred vertically.
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const int band = QFontMetrics(font()).height();
    // Top alignment inside the band places the caption at (h - band) / 2.
    const QRect r(0, (h - band) / 2, w, band);
    p.drawText(r, align | Qt::AlignTop | textFlags, caption_);
  }

  // Drawn last so it lies over the outermost pixels of the bevel or the gradient.
  if (hasBorder_) FlatUtilitys::FrameRect(p, Rect(0, 0, w, h), borderColor_);
}
