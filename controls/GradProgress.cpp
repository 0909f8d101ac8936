/*
 * Implements TGradProgress. Each setter stores its value and schedules a repaint, except
 * SetPosition, which repaints at once. Changed caches the start colour's channels and the end
 * colour's differences from them, and paintEvent reads that cache. paintEvent draws the bevel
 * rings, clips to the rectangle inside them, paints the bar one pixel line at a time with colours
 * interpolated through MulDiv, and fills the rest with BackColor. It then prints PercentText,
 * turned a quarter for a vertical bar too narrow to hold it.
 */
#include "controls/GradProgress.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "controls/FlatUtilitys.h"

namespace {

// a * b / c rounded half away from zero, as the system's multiply-divide; -1 for c = 0 or a
// result beyond 32 bits.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t n = int64_t(a) * b;
  int64_t d = c;
  // Makes the divisor positive so the rounding below only has to look at the numerator's sign.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Rounds half away from zero: 1 * 150 / 100 gives (150 + 50) / 100 = 2, and -150 / 100 gives
  // (-150 - 50) / 100 = -2.
  const int64_t q = n >= 0 ? (n + d / 2) / d : (n - d / 2) / d;
  if (q > INT32_MAX || q < -INT32_MAX) return -1;
  return static_cast<int>(q);
}

QFont ToQFont(const TFont& f) {
  QFont q;
  if (f.Name != "Default") q.setFamily(QString::fromStdString(f.Name));
  // A negative and a positive Height both become that many pixels; 0 leaves Qt's default size.
  if (f.Height < 0)
    q.setPixelSize(-f.Height);
  else if (f.Height > 0)
    q.setPixelSize(f.Height);
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  return q;
}

}  // namespace

TGradProgress::TGradProgress(QWidget* parent) : QWidget(parent) {
  resize(150, 16);
  font_.Name = "Default";
  font_.SetSize(8);
  font_.Color = clWhite;
  font_.Style = 0;
  // Without this the cached channels keep their zero initialisers, and the bar would paint black
  // instead of running from clBlue to clRed.
  Changed();
}

TGradProgress::~TGradProgress() = default;

void TGradProgress::Changed() {
  // The differences may be negative: from clBlue to clRed, red's difference is +255 and blue's is
  // -255.
  const TColor s = ColorToRGB(startColor_), e = ColorToRGB(endColor_);
  startR_ = GetRValue(s);
  startG_ = GetGValue(s);
  startB_ = GetBValue(s);
  diffR_ = GetRValue(e) - startR_;
  diffG_ = GetGValue(e) - startG_;
  diffB_ = GetBValue(e) - startB_;
}

void TGradProgress::SetPosition(int value) {
  // The value is not checked against a negative MaxValue, and a raise above MaxValue is clamped
  // rather than refused.
  if (value == position_ || value < 0) return;
  position_ = value > maxValue_ ? maxValue_ : value;
  // Painted now, not when the event loop comes round.
  repaint();
}

void TGradProgress::Stepit() {
  // Goes through SetPosition, so a step that lands below 0 changes nothing and one past MaxValue
  // stops at it.
  SetPosition(position_ + step_);
}

void TGradProgress::SetMaxValue(int value) {
  if (value == maxValue_) return;
  maxValue_ = value;
  if (position_ > maxValue_) position_ = maxValue_;
  update();
}

void TGradProgress::SetStartColor(TColor value) {
  if (value == startColor_) return;
  startColor_ = value;
  Changed();
  update();
}

void TGradProgress::SetEndColor(TColor value) {
  if (value == endColor_) return;
  endColor_ = value;
  Changed();
  update();
}

void TGradProgress::SetBackColor(TColor value) {
  if (value == backColor_) return;
  backColor_ = value;
  update();
}

void TGradProgress::SetShowPercent(bool value) {
  if (value == showPercent_) return;
  showPercent_ = value;
  update();
}

void TGradProgress::SetStyle(TStyle value) {
  if (value == style_) return;
  style_ = value;
  update();
}

void TGradProgress::SetBevelStyle(TBevelStyleExt value) {
  if (value == bevelStyle_) return;
  bevelStyle_ = value;
  update();
}

void TGradProgress::SetBevelWidth(int value) {
  // With the default height of 16, 2 * value <= 12 allows at most 6.
  if (value != bevelWidth_ && value >= 1 && value <= 10 && 2 * value <= height() - 4 &&
      2 * value <= width() - 4)
    bevelWidth_ = value;
  // Repaints even when the value was refused.
  update();
}

void TGradProgress::SetFont(const TFont& value) {
  font_ = value;
  update();
}

int TGradProgress::BarLength() const {
  const int extent = style_ == TStyle::gsHorizontal ? width() : height();
  // No range or nothing done yet: no bar (the multiply-divide would give -1).
  if (maxValue_ <= 0 || position_ <= 0) return 0;
  // Position 50 of 100 on a bar 150 wide gives 50 * 150 / 100 = 75 pixels.
  return MulDiv(position_, extent, maxValue_);
}

QString TGradProgress::PercentText() const {
  const int extent = style_ == TStyle::gsHorizontal ? width() : height();
  // The percentage is taken back from the drawn length, so it matches the pixels shown: position 1
  // of 3 on 150 pixels gives length 50 and 50 * 100 / 150 = 33%.
  const int percent = extent > 0 ? MulDiv(BarLength(), 100, extent) : 0;
  return QString::number(percent) + QLatin1Char('%');
}

void TGradProgress::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  QPainter p(this);
  const int b = bevelWidth_;

  if (bevelStyle_ == TBevelStyleExt::bsLowered) {
    // Ring i is drawn i pixels in from the edge; lowered puts the shadow on the top-left edges,
    // raised the highlight.
    for (int i = 0; i < b; ++i)
      FlatUtilitys::Frame3D(p, Rect(i, i, w - i, h - i), clBtnShadow, clBtnHighlight, 1);
  } else if (bevelStyle_ == TBevelStyleExt::bsRaised) {
    for (int i = 0; i < b; ++i)
      FlatUtilitys::Frame3D(p, Rect(i, i, w - i, h - i), clBtnHighlight, clBtnShadow, 1);
  }
  // Without a bevel, a one-pixel margin is still left.
  const TRect inner =
      bevelStyle_ == TBevelStyleExt::bsNone ? Rect(1, 1, w - 1, h - 1) : Rect(b, b, w - b, h - b);
  if (inner.IsEmpty()) return;
  // The bar strips and the background fills below run to the widget's edges; the clip keeps them
  // off the bevel.
  p.setClipRect(FlatUtilitys::ToQRect(inner));

  const int len = BarLength();
  // f runs from 0 at i = 0 to 255 at i = len, so each channel goes from the start value to start +
  // diff, the end colour.
  const auto colourAt = [&](int i) {
    const int f = MulDiv(255, i, len);
    return QColor(startR_ + MulDiv(f, diffR_, 255), startG_ + MulDiv(f, diffG_, 255),
                  startB_ + MulDiv(f, diffB_, 255));
  };
  if (style_ == TStyle::gsHorizontal) {
    // Columns start at x = 0 and stop at inner.Right; the clip hides those left of inner.Left.
    for (int i = 0; i < len && i < inner.Right; ++i)
      p.fillRect(i, inner.Top, 1, inner.Height(), colourAt(i));
    // With a length of 75, columns 75 onward get the background colour, cut to the inner rectangle
    // by the clip.
    FlatUtilitys::FillRect(p, Rect(len, inner.Top, w, h), backColor_);
  } else {
    // Grows upward from the bottom: step i lies on row h - i.
    for (int i = 1; i <= len && h - i >= inner.Top; ++i)
      p.fillRect(inner.Left, h - i, inner.Width(), 1, colourAt(i));
    // The background covers the rows above the bar, from inner.Top down to h - len.
    FlatUtilitys::FillRect(p, Rect(inner.Left, inner.Top, inner.Right, h - len), backColor_);
  }

  if (!showPercent_) return;
  const QFont font = ToQFont(font_);
  p.setFont(font);
  p.setPen(FlatUtilitys::ToQColor(font_.Color));
  const QString text = PercentText();
  const QRect box = FlatUtilitys::ToQRect(inner);
  const QFontMetrics fm(font);
  const int textWidth = fm.horizontalAdvance(text);
  // A horizontal bar is always centred; a vertical one is centred while the text fits in w - 6 - 2
  // * b, which is 8 pixels for a width of 16 and a bevel of 1.
  if (style_ == TStyle::gsHorizontal || textWidth <= w - 6 - 2 * b) {
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    return;
  }
  // Too wide for a vertical bar: written downward, turned a quarter clockwise.
  const int x = static_cast<int>(std::nearbyint((w + fm.height() - 3) / 2.0L));
  const int y = static_cast<int>(std::nearbyint((h - textWidth + 3) / 2.0L));
  p.translate(x, y);
  p.rotate(90);
  p.drawText(0, fm.ascent(), text);
}
