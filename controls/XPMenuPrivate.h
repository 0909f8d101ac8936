// Pixel helpers shared by the pieces of the flat look (its colour functions and its menu
// painting); private to the XPMenu unit, which others include through controls/XPMenu.h.
#pragma once

#include <QPainter>
#include <QRgb>

#include "controls/FlatUtilitys.h"
#include "platform/Colors.h"

namespace XPMenuPixels {

inline void SetPixel(QPainter& canvas, int x, int y, TColor color) {
  FlatUtilitys::FillRect(canvas, Rect(x, y, x + 1, y + 1), color);
}

// A horizontal run of n pixels from (x, y).
inline void HLine(QPainter& canvas, int x, int y, int n, TColor color) {
  FlatUtilitys::FillRect(canvas, Rect(x, y, x + n, y + 1), color);
}

inline TColor FromRgb(QRgb p) {
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace XPMenuPixels
