// Helpers of the flat-control tests: mouse and hover events sent straight to a widget, and
// pixels of what the widget paints.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

#include "platform/Colors.h"
#include "tests/QtTestSupport.h"

namespace flattest {

// Builds a mouse event at the widget-local point (x, y), takes its global position from
// mapToGlobal, and delivers it at once through sendEvent without the event loop or a real cursor.
// A move carries no button. A release reports no buttons held, while a press or move reports the
// left button held, so a drag is Press, then Move calls, then Release.
inline void SendMouse(QWidget* w, QEvent::Type type, int x, int y,
                      Qt::MouseButton button = Qt::LeftButton) {
  const QPointF local(x, y);
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(type, local, w->mapToGlobal(local),
                type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
inline void Press(QWidget* w, int x, int y) {
  SendMouse(w, QEvent::MouseButtonPress, x, y);
}
inline void Move(QWidget* w, int x, int y) {
  SendMouse(w, QEvent::MouseMove, x, y);
}
inline void Release(QWidget* w, int x, int y) {
  SendMouse(w, QEvent::MouseButtonRelease, x, y);
}

inline void Enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}
inline void Leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// grab() paints the widget into a pixmap. Converting it to RGB32 makes every pixel opaque, so At
// can compare it with TColor values.
inline QImage Render(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Lets events run until done() holds or two seconds have passed.
inline bool WaitFor(const std::function<bool()>& done) {
  // The two-second limit is measured from here. Each pass runs events for at most 10 ms, so done()
  // is checked again often. The result is false only when the limit passes first.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 2000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace flattest
