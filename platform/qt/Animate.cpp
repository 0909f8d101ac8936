/*
 * Plays a loaded clip with a Qt timer. The setters change the state and then restart or stop the
 * timer through UpdateTimer. Each tick advances frame_ up to LastFrame and then wraps it to 0, and
 * paintEvent draws the current frame centred in the widget. A clip that fails to load is cleared,
 * so nothing is painted and the timer stays stopped.
 */
#include "platform/qt/Animate.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/SysUtils.h"

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
  connect(&timer_, &QTimer::timeout, this, &TAnimate::NextFrame);
}

void TAnimate::SetFileName(const std::string& value) {
  fileName_ = value;
  frame_ = 0;
  try {
    clip_.LoadFromFile(value);
  } catch (const Exception&) {
    clip_.Clear();
  }
  updateGeometry();
  UpdateTimer();
  update();
}

void TAnimate::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (active_) frame_ = 0;
  UpdateTimer();
  update();
}

void TAnimate::SetStopFrame(int value) {
  stopFrame_ = std::max(value, -1);
  // Moves a frame past the new end back to the start. For example, in a 21-frame clip at frame 15,
  // a stop frame of 10 gives LastFrame 10, so playback goes back to frame 0.
  if (frame_ > LastFrame()) frame_ = 0;
}

int TAnimate::LastFrame() const {
  const int last = clip_.FrameCount() - 1;
  return stopFrame_ < 0 ? last : std::min(stopFrame_, last);
}

void TAnimate::UpdateTimer() {
  if (active_ && !clip_.Empty()) {
    // The clip's rate, within what a timer can do and a person can see.
    const uint32_t ms = std::clamp<uint32_t>(clip_.MicroSecPerFrame() / 1000, 10, 10000);
    timer_.start(static_cast<int>(ms));
  } else {
    timer_.stop();
  }
}

void TAnimate::NextFrame() {
  frame_ = frame_ >= LastFrame() ? 0 : frame_ + 1;
  update();
}

QSize TAnimate::sizeHint() const {
  return clip_.Empty() ? QSize(0, 0) : QSize(clip_.Width(), clip_.Height());
}

void TAnimate::paintEvent(QPaintEvent*) {
  if (clip_.Empty() || frame_ >= clip_.FrameCount()) return;
  const TBitmap& frame = clip_.Frame(frame_);
  // The image wraps the frame's rows without copying them and reads them as 3-byte blue-green-red
  // pixels, using the bitmap's own stride.
  const QImage image(frame.ScanLine(0), frame.Width(), frame.Height(), frame.Stride(),
                     QImage::Format_BGR888);
  QPainter painter(this);
  painter.drawImage((width() - frame.Width()) / 2, (height() - frame.Height()) / 2, image);
}
