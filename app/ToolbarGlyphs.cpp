/*
 * Draws the toolbar icons in code rather than loading image files. Painters maps each button's
 * object name to a function that paints on a 24 x 24 grid. ToolbarGlyph runs that function into a
 * 1x and a 2x pixmap, so the icon stays sharp on dense screens. The helpers share the pen from
 * Ink, the arrowheads and the curved-arrow, undo and sign shapes. ToolbarSeparator draws the thin
 * divider between button groups.
 */
#include "app/ToolbarGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr int kSize = 24;
const QColor kInk(0x30, 0x3A, 0x46);
const QColor kAccent(0x2F, 0x6F, 0xC0);

// Round caps and joins keep short strokes and corners soft at this small size.
QPen Ink(qreal width = 1.6, const QColor& color = kInk) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// angleDeg is the direction the arrow points, in screen angles with y running down. The two
// strokes of 4.5 leave the tip at 2.6 radians either side of that direction, so the head opens
// backwards. Example: at 0 the arrow points right and the strokes run back to the upper and lower
// left.
void Arrow(QPainter& p, QPointF tip, qreal angleDeg) {
  const qreal a = qDegreesToRadians(angleDeg);
  const QPointF d1(std::cos(a + 2.6) * 4.5, std::sin(a + 2.6) * 4.5);
  const QPointF d2(std::cos(a - 2.6) * 4.5, std::sin(a - 2.6) * 4.5);
  p.drawLine(tip, tip + d1);
  p.drawLine(tip, tip + d2);
}

// A curved arrow round the centre from start to end degrees (clockwise when end < start).
void CurvedArrow(QPainter& p, qreal startDeg, qreal spanDeg) {
  // The arc lies on a circle of radius 7 about the grid centre (12, 12). Qt takes arc angles in
  // sixteenths of a degree, running counter-clockwise from three o'clock.
  const QRectF r(5, 5, 14, 14);
  p.drawArc(r, static_cast<int>(startDeg * 16), static_cast<int>(spanDeg * 16));
  const qreal end = qDegreesToRadians(startDeg + spanDeg);
  // The sine is subtracted because screen y runs down while arc angles run counter-clockwise.
  // Example: an end at 90 puts the tip at (12, 5), the top.
  const QPointF tip(12 + 7 * std::cos(end), 12 - 7 * std::sin(end));
  // Tangent direction of the arc at its end, in screen coordinates.
  const qreal tangent = -(startDeg + spanDeg) + (spanDeg > 0 ? -90 : 90);
  Arrow(p, tip, tangent);
}

// The hooked arrow of Undo, pointing left; Redo is its mirror image about the glyph's middle.
void UndoArrow(QPainter& p, bool mirrored) {
  // Mirroring maps x to 24 - x, about the grid's middle at 12.
  const auto x = [mirrored](qreal v) { return mirrored ? 24 - v : v; };
  p.setPen(Ink(1.8));
  QPainterPath path;
  path.moveTo(x(7), 9);
  path.lineTo(x(15), 9);
  // The curve turns the top line at y 9 back into the lower line at y 19.
  path.cubicTo(x(21), 9, x(21), 19, x(15), 19);
  path.lineTo(x(9), 19);
  p.drawPath(path);
  // The head sits at the start of the path and points left, or right when mirrored.
  Arrow(p, QPointF(x(6), 9), mirrored ? 0 : 180);
}

void Sign(QPainter& p, bool plus) {
  p.setPen(Ink(2, kAccent));
  // A minus at the bottom right; a plus adds the upright stroke.
  p.drawLine(QPointF(15, 19), QPointF(21, 19));
  if (plus) p.drawLine(QPointF(18, 16), QPointF(18, 22));
}

// A disc half light, half dark, with the sign of the step.
void ContrastGlyph(QPainter& p, const QColor& light, const QColor& dark, bool plus) {
  p.setPen(Ink(1.4));
  p.setBrush(light);
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.setBrush(dark);
  // A pie starting at 90 and spanning 180 runs counter-clockwise over the left half, so the left
  // half is dark.
  p.drawPie(QRectF(3, 3, 14, 14), 90 * 16, 180 * 16);
  Sign(p, plus);
}

// Three overlapping colour drops, with the sign of the step.
void SaturationGlyph(QPainter& p, const std::array<QColor, 3>& colors, bool plus) {
  const QPointF centres[3] = {QPointF(7, 8), QPointF(13, 8), QPointF(10, 13)};
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(colors[i]);
    p.drawEllipse(centres[i], 4.5, 4.5);
  }
  Sign(p, plus);
}

using Painter = std::function<void(QPainter&)>;

const std::map<QString, Painter>& Painters() {
  // Built once, on the first call. Keys must match the buttons' object names exactly, including
  // case ("btnDuibi").
  static const std::map<QString, Painter> painters = {
      {"BtnOpen",
       [](QPainter& p) {
         p.setPen(Ink());
         p.setBrush(QColor(0xF2, 0xC9, 0x4C));
         QPainterPath back;
         back.moveTo(3, 6);
         back.lineTo(9, 6);
         back.lineTo(11, 8);
         back.lineTo(20, 8);
         back.lineTo(20, 19);
         back.lineTo(3, 19);
         back.closeSubpath();
         p.drawPath(back);
         p.setBrush(QColor(0xF8, 0xDC, 0x7A));
         p.drawPolygon(
             QPolygonF({QPointF(3, 19), QPointF(6, 11), QPointF(22, 11), QPointF(20, 19)}));
       }},
      {"BtnSave",
       [](QPainter& p) {
         p.setPen(Ink());
         p.setBrush(kAccent);
         p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(7, 4, 10, 6));
         p.drawRect(QRectF(7, 13, 10, 7));
       }},
      {"BtnView",
       [](QPainter& p) {
         p.setPen(Ink(1.8));
         // Starts at 120 and runs 290 counter-clockwise, ending at 410 (that is, 50) and leaving a
         // gap before its start.
         CurvedArrow(p, 120, 290);
       }},
      {"BtnUndo", [](QPainter& p) { UndoArrow(p, false); }},
      {"BtnRedo", [](QPainter& p) { UndoArrow(p, true); }},
      {"BtnRotate",
       [](QPainter& p) {
         p.setPen(Ink(1.4));
         p.setBrush(QColor(0xDD, 0xE6, 0xF2));
         p.drawRect(QRectF(8, 9, 9, 11));
         p.setBrush(Qt::NoBrush);
         p.setPen(Ink(1.8, kAccent));
         // A negative span draws clockwise, from 160 down to 30.
         CurvedArrow(p, 160, -130);
       }},
      {"BtnSize",
       [](QPainter& p) {
         p.setPen(Ink(1.4));
         p.drawRect(QRectF(3, 9, 10, 10));
         p.setPen(Ink(1.4, kAccent));
         p.drawRect(QRectF(3, 3, 18, 16));
         p.setPen(Ink(1.6));
         p.drawLine(QPointF(14, 8), QPointF(19, 5));
         Arrow(p, QPointF(19.5, 4.8), -30);
       }},
      {"BtnCrop",
       [](QPainter& p) {
         p.setPen(Ink(2));
         p.drawPolyline(QPolygonF({QPointF(7, 2), QPointF(7, 17), QPointF(22, 17)}));
         p.drawPolyline(QPolygonF({QPointF(2, 7), QPointF(17, 7), QPointF(17, 22)}));
       }},
      {"BtnAutoAdjust",
       [](QPainter& p) {
         p.setPen(Ink(2));
         p.drawLine(QPointF(5, 19), QPointF(15, 9));
         p.setPen(Ink(1.4, kAccent));
         for (const QPointF& c : {QPointF(17, 5), QPointF(20, 10), QPointF(12, 4)}) {
           p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
           p.drawLine(c + QPointF(0, -2), c + QPointF(0, 2));
         }
       }},
      {"BtnLight",
       [](QPainter& p) {
         p.setPen(Ink(1.5, QColor(0xD9, 0x8C, 0x00)));
         p.setBrush(QColor(0xFF, 0xD2, 0x4A));
         p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
         for (int i = 0; i < 8; ++i) {
           // Eight rays at 45-degree steps, running from radius 7 to 9.5 outside the sun's disc.
           const qreal a = i * M_PI / 4;
           p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                      QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
         }
       }},
      {"BtnDark",
       [](QPainter& p) {
         p.setPen(Ink(1.4));
         p.setBrush(QColor(0x4A, 0x55, 0x70));
         QPainterPath moon;
         moon.addEllipse(QPointF(12, 12), 8, 8);
         QPainterPath bite;
         bite.addEllipse(QPointF(16, 9), 7, 7);
         // Subtracting an offset disc from the full disc leaves a crescent.
         p.drawPath(moon.subtracted(bite));
       }},
      {"BtnContrastA", [](QPainter& p) { ContrastGlyph(p, Qt::white, kInk, true); }},
      {"BtnContrastB",
       [](QPainter& p) {
         ContrastGlyph(p, QColor(0xD0, 0xD0, 0xD0), QColor(0x90, 0x90, 0x90), false);
       }},
      {"BtnSaturationA",
       [](QPainter& p) {
         SaturationGlyph(
             p, {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xB0, 0x40), QColor(0x30, 0x60, 0xE0)},
             true);
       }},
      {"BtnSaturationB",
       [](QPainter& p) {
         SaturationGlyph(
             p, {QColor(0xC0, 0x90, 0x90), QColor(0x90, 0xB0, 0x95), QColor(0x90, 0x9C, 0xC0)},
             false);
       }},
      {"BtnColor",
       [](QPainter& p) {
         p.setPen(Ink(1.4));
         const QColor colors[3] = {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xB0, 0x40),
                                   QColor(0x30, 0x60, 0xE0)};
         for (int i = 0; i < 3; ++i) {
           const qreal y = 6 + i * 6;
           p.drawLine(QPointF(3, y), QPointF(21, y));
           p.setBrush(colors[i]);
           p.drawEllipse(QPointF(7 + i * 5, y), 2.5, 2.5);
         }
       }},
      {"BtnYingLou",
       [](QPainter& p) {
         p.setPen(Ink(1.2, QColor(0x8A, 0x4F, 0xC0)));
         p.setBrush(QColor(0xC9, 0xA4, 0xF0));
         QPolygonF star;
         for (int i = 0; i < 10; ++i) {
           // Ten points alternate between radius 9 and 3.8, starting straight up, which makes a
           // five-pointed star.
           const qreal r = (i % 2) ? 3.8 : 9;
           const qreal a = -M_PI / 2 + i * M_PI / 5;
           star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
         }
         p.drawPolygon(star);
       }},
      {"BtnSoftlight",
       [](QPainter& p) {
         QRadialGradient g(QPointF(12, 12), 10);
         g.setColorAt(0, QColor(0xFF, 0xF4, 0xC0));
         // The outer stop is fully transparent, so the glow fades out to its edge.
         g.setColorAt(1, QColor(0xFF, 0xF4, 0xC0, 0));
         p.setPen(Qt::NoPen);
         p.setBrush(g);
         p.drawEllipse(QPointF(12, 12), 10, 10);
         p.setPen(Ink(1.4, QColor(0xC0, 0x90, 0x20)));
         p.setBrush(QColor(0xFF, 0xE0, 0x80));
         p.drawEllipse(QPointF(12, 12), 4, 4);
       }},
      {"FlatSpeedButton1",
       [](QPainter& p) {
         p.setPen(Ink(1.4));
         // The alpha of 160 lets the overlap of the two discs show through.
         p.setBrush(QColor(0x40, 0xA0, 0xE0, 160));
         p.drawEllipse(QPointF(10, 10), 7, 7);
         p.setBrush(QColor(0xF0, 0x60, 0x40, 160));
         p.drawEllipse(QPointF(14, 14), 7, 7);
       }},
      {"FlatSpeedButton2",
       [](QPainter& p) {
         p.setPen(Ink(1.4));
         p.setBrush(kAccent);
         p.drawPolygon(QPolygonF({QPointF(11, 5), QPointF(11, 19), QPointF(3, 19)}));
         p.setBrush(QColor(0xA8, 0xC4, 0xEA));
         p.drawPolygon(QPolygonF({QPointF(13, 5), QPointF(13, 19), QPointF(21, 19)}));
       }},
      {"BtnBang",
       [](QPainter& p) {
         p.setPen(Ink(2.2, QColor(0x60, 0x40, 0x20)));
         p.drawLine(QPointF(4, 20), QPointF(15, 9));
         p.setPen(Ink(1.4, QColor(0xE0, 0xA0, 0x10)));
         p.setBrush(QColor(0xFF, 0xD8, 0x40));
         p.drawEllipse(QPointF(17, 7), 3.5, 3.5);
       }},
      {"BtnFrame",
       [](QPainter& p) {
         p.setPen(Ink(1.2));
         p.setBrush(QColor(0xB0, 0x80, 0x50));
         p.drawRect(QRectF(3, 4, 18, 16));
         p.setBrush(QColor(0x9C, 0xC8, 0xF0));
         p.drawRect(QRectF(6.5, 7.5, 11, 9));
       }},
      {"BtnText",
       [](QPainter& p) {
         p.setPen(Ink(2.4));
         p.drawLine(QPointF(5, 5), QPointF(19, 5));
         p.drawLine(QPointF(12, 5), QPointF(12, 20));
         p.drawLine(QPointF(9, 20), QPointF(15, 20));
       }},
      {"btnDuibi",
       [](QPainter& p) {
         p.setPen(Ink(1.2));
         p.setBrush(QColor(0xB0, 0xB0, 0xB0));
         p.drawRect(QRectF(2.5, 6, 8.5, 12));
         p.setBrush(QColor(0x7C, 0xB8, 0xF0));
         p.drawRect(QRectF(13, 6, 8.5, 12));
       }},
  };
  return painters;
}

}  // namespace

QIcon ToolbarGlyph(const QString& buttonName) {
  const auto& painters = Painters();
  const auto it = painters.find(buttonName);
  // An unknown name gives a null QIcon, which the caller can test with isNull.
  if (it == painters.end()) return QIcon();
  QIcon icon;
  for (const qreal scale : {1.0, 2.0}) {
    QPixmap pixmap(static_cast<int>(kSize * scale), static_cast<int>(kSize * scale));
    // A 48 x 48 pixmap with a device pixel ratio of 2 keeps the painting on the same 24-unit grid.
    pixmap.setDevicePixelRatio(scale);
    // Filled transparent first, so only the glyph's strokes show on the toolbar.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    it->second(p);
    // The painter is ended before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QPixmap ToolbarSeparator(int Height) {
  QPixmap pixmap(2, Height);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QColor(0x80, 0x80, 0x80));
  // Column 0 gets a grey line from top to bottom, and column 1 stays white.
  p.drawLine(0, 0, 0, Height - 1);
  return pixmap;
}
