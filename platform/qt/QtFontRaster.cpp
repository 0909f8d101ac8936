#include "platform/qt/QtFontRaster.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace {

// Fonts the program's windows name that have no file of that name here: the metric-compatible
// free clones; for "Arial Black" (no free clone) the heaviest sans we ship; for the menus' "宋体"
// (SimSun) a Chinese sans whose Latin letters read well at menu size.
struct Substitute {
  const char* name;  // UTF-8, lower case
  const char* family;
  int weight;  // 0 = as the style asks
};
constexpr Substitute kSubstitutes[] = {
    {"arial", "Liberation Sans", 0},
    {"arial black", "Lato", QFont::Black},
    {"times new roman", "Liberation Serif", 0},
    {"courier new", "Liberation Mono", 0},
    {"\u5b8b\u4f53", "WenQuanYi Micro Hei", 0},  // 宋体
};

QFont MakeFont(const TFont& font, int scale) {
  int weight = 0;
  QFont f(SubstituteFontFamily(QString::fromStdString(font.Name), &weight));
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setKerning(false);
  if (weight)
    f.setWeight(QFont::Weight(weight));
  else
    f.setWeight((font.Style & fsBold) ? QFont::Bold : QFont::Normal);
  f.setItalic(font.Style & fsItalic);
  f.setUnderline(font.Style & fsUnderline);
  f.setStrikeOut(font.Style & fsStrikeOut);
  scale = std::max(scale, 1);
  // Negative heights are the em size in pixels, positive ones the cell height; 0 is the default.
  const int64_t height = font.Height == 0 ? -16 : font.Height;
  const int pixels = static_cast<int>(std::clamp<int64_t>(std::abs(height) * scale, 1, 1 << 16));
  f.setPixelSize(pixels);
  if (height > 0) {
    const int cell = QFontMetrics(f).height();
    if (cell > 0 && cell != pixels)
      f.setPixelSize(std::max(1, static_cast<int>(int64_t(pixels) * pixels / cell)));
  }
  if (font.Width > 0) {
    const int natural = QFontMetrics(f).averageCharWidth();
    if (natural > 0)
      f.setStretch(static_cast<int>(
          std::clamp<int64_t>(int64_t(font.Width) * scale * 100 / natural, 1, 4000)));
  }
  return f;
}

}  // namespace

QString SubstituteFontFamily(const QString& name, int* weight) {
  const QString lower = name.toLower();
  for (const Substitute& s : kSubstitutes)
    if (lower == QString::fromUtf8(s.name)) {
      if (weight) *weight = s.weight;
      return QString::fromLatin1(s.family);
    }
  if (weight) *weight = 0;
  return name;
}

TSize TQtFontRaster::TextExtent(const TFont& font, int scale, const std::string& text) {
  const QFontMetrics fm(MakeFont(font, scale));
  return TSize{fm.horizontalAdvance(QString::fromUtf8(text.data(), text.size())), fm.height()};
}

void TQtFontRaster::DrawText(TGreyImage& image, const TFont& font, int scale, int x, int y,
                             const std::string& text) {
  if (!image.Bits || image.Width <= 0 || image.Height <= 0 || text.empty()) return;
  QImage img(image.Bits, image.Width, image.Height, image.Stride, QImage::Format_Grayscale8);
  const QFont f = MakeFont(font, scale);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setPen(Qt::white);
  p.setFont(f);
  p.translate(x, y);
  if (font.Escapement != 0) p.rotate(-font.Escapement / 10.0);
  p.drawText(QPointF(0, QFontMetrics(f).ascent()), QString::fromUtf8(text.data(), text.size()));
}
