/*
 * Drawing and layout helpers for the flat-style controls, plus two colour-aware widget bases. The
 * drawing helpers convert TColor and TRect (Right and Bottom exclusive) to Qt and paint one-pixel
 * strips with fillRect, so the output is exact to the pixel whatever the pen. The caption helpers
 * strip and find ampersand mnemonics, and place a glyph and text inside a button. Alignment stores
 * a dock side as a dynamic property, and one shared event filter re-runs AlignChildren on the
 * parent when sizes, visibility or parenting change. TFlatColorControl and TFlatContainer use
 * their own colour or follow the parent palette's Window colour, and derive their state colours
 * from it.
 */
#include "controls/FlatUtilitys.h"

#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "controls/HSLUtils.h"
#include "platform/Services.h"

namespace FlatUtilitys {

QColor ToQColor(TColor color) {
  // The colour is normalised with ColorToRGB before it is split into channels.
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

void FillRect(QPainter& canvas, const TRect& r, TColor color) {
  // An empty rectangle draws nothing.
  if (r.IsEmpty()) return;
  canvas.fillRect(ToQRect(r), ToQColor(color));
}

void FrameRect(QPainter& canvas, const TRect& r, TColor color) {
  if (r.IsEmpty()) return;
  const QColor c = ToQColor(color);
  // The last row and column are Bottom-1 and Right-1; {0,0,20,20} paints rows 0 and 19 and columns
  // 0 and 19.
  canvas.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  canvas.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  canvas.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  canvas.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void DrawFocusMark(QPainter& canvas, const TRect& r) {
  if (r.IsEmpty()) return;
  QPen pen(ToQColor(clBlack));
  pen.setStyle(Qt::DotLine);
  canvas.save();
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  // A pen-drawn rectangle covers one extra pixel, so the size is reduced by one to keep the dotted
  // outline inside r.
  canvas.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  canvas.restore();
}

namespace {

// The end point is never drawn. From (5,3) to (2,3), x0 is 3 with width 3, giving pixels 3, 4 and
// 5.
void Line(QPainter& canvas, TPoint from, TPoint to, const QColor& c) {
  if (from == to) return;
  if (from.Y == to.Y) {
    const int x0 = from.X < to.X ? from.X : to.X + 1;
    canvas.fillRect(QRect(x0, from.Y, std::abs(to.X - from.X), 1), c);
    return;
  }
  if (from.X == to.X) {
    const int y0 = from.Y < to.Y ? from.Y : to.Y + 1;
    canvas.fillRect(QRect(from.X, y0, 1, std::abs(to.Y - from.Y)), c);
    return;
  }
  // Slanted lines are short here (arrows, marks): step along the longer axis.
  const int dx = to.X - from.X;
  const int dy = to.Y - from.Y;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // The loop stops before i reaches steps, so here too the end point is left out.
  for (int i = 0; i < steps; ++i) {
    const int x = from.X + static_cast<int>(std::nearbyint(static_cast<double>(dx) * i / steps));
    const int y = from.Y + static_cast<int>(std::nearbyint(static_cast<double>(dy) * i / steps));
    canvas.fillRect(QRect(x, y, 1, 1), c);
  }
}

}  // namespace

void DrawLine(QPainter& canvas, TPoint from, TPoint to, TColor color) {
  Line(canvas, from, to, ToQColor(color));
}

// Each segment leaves out its end, so a shared corner is drawn once, by the next segment, and the
// final point is not drawn.
void Polyline(QPainter& canvas, std::initializer_list<TPoint> points, TColor color) {
  const QColor c = ToQColor(color);
  const TPoint* prev = nullptr;
  for (const TPoint& p : points) {
    if (prev) Line(canvas, *prev, p, c);
    prev = &p;
  }
}

void Frame3D(QPainter& Canvas, TRect Rect, TColor TopColor, TColor BottomColor, int Width) {
  // The corners become inclusive coordinates. Each ring draws its top and left in TopColor and its
  // bottom and right in BottomColor, then insets by one.
  Rect.Right -= 1;
  Rect.Bottom -= 1;
  for (int i = 0; i < Width; ++i) {
    const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
    Polyline(Canvas, {{L, B}, {L, T}, {R, T}}, TopColor);
    // The segment ends at L-1 because end points are excluded, so the bottom row still reaches
    // column L.
    Polyline(Canvas, {{R, T}, {R, B}, {L - 1, B}}, BottomColor);
    Rect.Left += 1;
    Rect.Top += 1;
    Rect.Right -= 1;
    Rect.Bottom -= 1;
  }
}

void DrawParentImage(QWidget* Control, QPainter& Canvas) {
  if (!Control) return;
  QWidget* parent = Control->parentWidget();
  if (!parent) return;
  // The control's rectangle is in parent coordinates and is clipped to the parent before grabbing.
  const QRect own(Control->pos(), Control->size());
  const QRect source = own & parent->rect();
  if (source.isEmpty()) return;
  QImage image(Control->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Only the parent's own background and painting: its children (this control among them) are
  // not what lies beneath.
  parent->render(&image, source.topLeft() - own.topLeft(), QRegion(source),
                 QWidget::DrawWindowBackground);
  Canvas.drawImage(0, 0, image);
}

TBitmap CreateDisabledBitmap(const TBitmap& Source, TColor OutlineColor, TColor BackColor,
                             TColor HighlightColor, TColor ShadowColor, bool DrawHighlight) {
  // The result starts filled with BackColor. Pixels that exactly match OutlineColor are stamped
  // with the highlight one pixel down and right, then with the shadow in place, so the shadow wins
  // where the two overlap. An empty source gives an empty result.
  const int w = Source.Width();
  const int h = Source.Height();
  TBitmap result(w, h);
  if (result.Empty()) return result;
  const TColor outline = ColorToRGB(OutlineColor);
  const uint8_t ob = GetBValue(outline), og = GetGValue(outline), orr = GetRValue(outline);
  // The monochrome mask: set where the glyph has the outline colour. Those pixels are what a
  // disabled glyph keeps of its picture; everything else becomes face.
  std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Source.ScanLine(y);
    uint8_t* m = mask.data() + static_cast<size_t>(y) * w;
    // Bytes are in blue, green, red order, matching the outline channels compared here.
    for (int x = 0; x < w; ++x, s += 3) m[x] = s[0] == ob && s[1] == og && s[2] == orr;
  }
  auto fill = [&](TColor color) {
    const TColor c = ColorToRGB(color);
    return std::array<uint8_t, 3>{GetBValue(c), GetGValue(c), GetRValue(c)};
  };
  const auto back = fill(BackColor);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = result.ScanLine(y);
    for (int x = 0; x < w; ++x, d += 3) std::copy(back.begin(), back.end(), d);
  }
  auto stamp = [&](TColor color, int dx, int dy) {
    const auto c = fill(color);
    // The loop bounds clip an offset stamp at the right and bottom edges.
    for (int y = 0; y + dy < h; ++y) {
      const uint8_t* m = mask.data() + static_cast<size_t>(y) * w;
      uint8_t* d = result.ScanLine(y + dy) + dx * 3;
      for (int x = 0; x + dx < w; ++x, d += 3)
        if (m[x]) std::copy(c.begin(), c.end(), d);
    }
  };
  if (DrawHighlight) stamp(HighlightColor, 1, 1);
  stamp(ShadowColor, 0, 0);
  return result;
}

TColor CalcAdvancedColor(TColor ParentColor, TColor BaseColor, uint8_t Percent, bool Darker) {
  // BaseColor is used only when Percent is 0. Otherwise the result keeps the hue and saturation of
  // ParentColor and shifts its lightness.
  if (Percent == 0) return BaseColor;
  int H, S, L;
  HSLUtils::RGBtoHSLRange(ParentColor, H, S, L);
  L += 10;
  // Lightness lives on the full 0..HSLRange scale: a cap lower than that would turn "lighter"
  // into a darker shade of any light parent.
  L = Darker ? L - Percent : L + Percent;
  L = std::clamp(L, 0, HSLUtils::HSLRange);
  return HSLUtils::HSLRangeToRGB(H, S, L);
}

QString DisplayCaption(const QString& caption) {
  // Each '&' is dropped and the next character is kept as is: "&File" becomes "File", "&&" becomes
  // "&", and a trailing lone '&' vanishes.
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size()) out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

// "&&" pairs are skipped. "Save && &Exit" yields 'e'; with no mnemonic the result is a null QChar.
QChar AcceleratorChar(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].toLower();
    ++i;
  }
  return QChar();
}

void GrabAccelerator(QWidget* control, const QString& caption, int& shortcutId) {
  // An id of 0 means no shortcut is held, and the old one is released before the new grab.
  if (shortcutId) control->releaseShortcut(shortcutId);
  shortcutId = 0;
  const QKeySequence key = QKeySequence::mnemonic(caption);
  if (!key.isEmpty()) shortcutId = control->grabShortcut(key);
}

void DrawCaption(QPainter& canvas, const QWidget* control, const QRect& r, int flags,
                 const QString& text) {
  canvas.setFont(control->font());
  if (control->isEnabled()) {
    canvas.setPen(control->palette().color(QPalette::WindowText));
    canvas.drawText(r, flags, text);
    return;
  }
  // A disabled caption is embossed: highlight offset by (1,1), with the shadow drawn over it in
  // place.
  canvas.setPen(ToQColor(clBtnHighlight));
  canvas.drawText(r.translated(1, 1), flags, text);
  canvas.setPen(ToQColor(clBtnShadow));
  canvas.drawText(r, flags, text);
}

void CalcButtonLayout(const QFont& Font, const TRect& Client, TPoint Offset, const QString& Caption,
                      TButtonLayout Layout, int Margin, int Spacing, const TBitmap* Glyph,
                      int NumGlyphs, TPoint& GlyphPos, TRect& TextBounds) {
  const TPoint clientSize{Client.Width(), Client.Height()};
  TPoint glyphSize;
  if (Glyph && !Glyph->Empty())
    glyphSize = {Glyph->Width() / std::max(1, NumGlyphs), Glyph->Height()};
  TPoint textSize;
  if (!Caption.isEmpty()) {
    const QFontMetrics fm(Font);
    textSize = {fm.horizontalAdvance(DisplayCaption(Caption)), fm.height()};
  }
  TextBounds = TRect{0, 0, textSize.X, textSize.Y};

  TPoint textPos;
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  if (horizontal) {
    // The cross axis is centred, with the +1 rounding an odd leftover up.
    GlyphPos.Y = (clientSize.Y - glyphSize.Y + 1) / 2;
    textPos.Y = (clientSize.Y - textSize.Y + 1) / 2;
  } else {
    GlyphPos.X = (clientSize.X - glyphSize.X + 1) / 2;
    textPos.X = (clientSize.X - textSize.X + 1) / 2;
  }
  // Spacing becomes 0, even when it was -1, if either the glyph or the text is missing.
  if (textSize.X == 0 || glyphSize.X == 0) Spacing = 0;

  const int client = horizontal ? clientSize.X : clientSize.Y;
  const int glyph = horizontal ? glyphSize.X : glyphSize.Y;
  const int text = horizontal ? textSize.X : textSize.Y;
  // -1 means automatic. With client width 100, glyph 16, text 40 and both -1: margin and spacing
  // are 14, so the glyph sits at 14 and the text at 44.
  if (Margin == -1 && Spacing == -1) {
    Margin = (client - glyph - text) / 3;
    Spacing = Margin;
  } else if (Margin == -1) {
    Margin = (client - (glyph + Spacing + text) + 1) / 2;
  } else if (Spacing == -1) {
    Spacing = (client - Margin - glyph - text) / 2;
  }

  switch (Layout) {
    case blGlyphLeft:
      GlyphPos.X = Margin;
      textPos.X = GlyphPos.X + glyphSize.X + Spacing;
      break;
    case blGlyphRight:
      GlyphPos.X = clientSize.X - Margin - glyphSize.X;
      textPos.X = GlyphPos.X - Spacing - textSize.X;
      break;
    case blGlyphTop:
      GlyphPos.Y = Margin;
      textPos.Y = GlyphPos.Y + glyphSize.Y + Spacing;
      break;
    case blGlyphBottom:
      GlyphPos.Y = clientSize.Y - Margin - glyphSize.Y;
      textPos.Y = GlyphPos.Y - Spacing - textSize.Y;
      break;
  }

  // Positions so far are relative to the client area; they now move to Client's origin plus
  // Offset.
  GlyphPos.X += Client.Left + Offset.X;
  GlyphPos.Y += Client.Top + Offset.Y;
  const int dx = textPos.X + Client.Left + Offset.X;
  const int dy = textPos.Y + Client.Top + Offset.Y;
  TextBounds = TRect{TextBounds.Left + dx, TextBounds.Top + dy, TextBounds.Right + dx,
                     TextBounds.Bottom + dy};
}

QFontMetrics GetFontMetrics(const QFont& Font) {
  return QFontMetrics(Font);
}

int GetFontHeight(const QFont& Font) {
  // One eighth is added and the sum rounded, so height 16 gives 18.
  const int tmHeight = QFontMetrics(Font).height();
  return static_cast<int>(std::nearbyint(tmHeight + tmHeight / 8.0));
}

bool RectInRect(const TRect& R1, const TRect& R2) {
  // The overlap must be strict: {0,0,10,10} and {10,0,20,10} only touch and give false.
  return std::max(R1.Left, R2.Left) < std::min(R1.Right, R2.Right) &&
         std::max(R1.Top, R2.Top) < std::min(R1.Bottom, R2.Bottom);
}

}  // namespace FlatUtilitys

namespace FlatUtilitys {

void DrawBitmap(QPainter& canvas, int x, int y, const TBitmap& bmp, bool transparentBottomLeft) {
  if (bmp.Empty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  QImage image(w, h, QImage::Format_ARGB32);
  // The colour key is the first pixel of the last row. With transparentBottomLeft, pixels matching
  // it become fully transparent.
  const uint8_t* corner = bmp.ScanLine(h - 1);
  const QRgb key = qRgb(corner[2], corner[1], corner[0]);
  for (int row = 0; row < h; ++row) {
    const uint8_t* s = bmp.ScanLine(row);
    QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int col = 0; col < w; ++col, s += 3) {
      const QRgb c = qRgb(s[2], s[1], s[0]);
      d[col] = transparentBottomLeft && c == key ? 0 : c;
    }
  }
  canvas.drawImage(x, y, image);
}

void MessageBeep() {
  Services().Beep();
}

TColor ParentColorOf(const QWidget* control, TColor fallback) {
  const QWidget* parent = control ? control->parentWidget() : nullptr;
  if (!parent) return fallback;
  // Without a parent the fallback is returned; otherwise the parent palette's Window colour.
  const QColor c = parent->palette().color(QPalette::Window);
  return RGB(c.red(), c.green(), c.blue());
}

void PublishColor(QWidget* control, TColor color) {
  QPalette pal = control->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  control->setPalette(pal);
}

void ApplyOwnColor(QWidget* control, bool parentColor, TColor color) {
  // When following the parent, a default-constructed palette is set instead of publishing color.
  if (parentColor)
    control->setPalette(QPalette());
  else
    PublishColor(control, color);
  control->update();
}

namespace {

constexpr const char* kAlignProperty = "vemlaAlign";

// Re-lays out a parent's aligned children when the parent or one of them changes.
class AlignWatcher : public QObject {
 public:
  // One watcher serves every aligned widget. It is created on first use and never deleted.
  static AlignWatcher* Instance() {
    static AlignWatcher* watcher = new AlignWatcher;
    return watcher;
  }

  // The filter always returns false, so the watched widget still receives every event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    switch (event->type()) {
      case QEvent::Resize:
        AlignChildren(w);  // its own aligned children
        // A docked child that changed its size changes the room of the others.
        if (GetAlign(w) != alNone && w->parentWidget()) AlignChildren(w->parentWidget());
        break;
      case QEvent::LayoutRequest:
      case QEvent::ChildRemoved:
        AlignChildren(w);
        break;
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        if (w->parentWidget()) AlignChildren(w->parentWidget());
        break;
      case QEvent::ParentChange:
        if (w->parentWidget()) {
          // The new parent is watched as well, so its own resizes re-lay out this child.
          w->parentWidget()->installEventFilter(this);
          AlignChildren(w->parentWidget());
        }
        break;
      default:
        break;
    }
    return false;
  }
};

// Parents being laid out now: the geometry changes they make come back as resize events.
std::vector<QWidget*> aligning;

}  // namespace

// The filter goes on both the control and its parent, and the parent is laid out at once.
void SetAlign(QWidget* control, TAlign align) {
  if (!control) return;
  control->setProperty(kAlignProperty, static_cast<int>(align));
  control->installEventFilter(AlignWatcher::Instance());
  if (QWidget* parent = control->parentWidget()) {
    parent->installEventFilter(AlignWatcher::Instance());
    AlignChildren(parent);
  }
}

TAlign GetAlign(const QWidget* control) {
  const QVariant v = control ? control->property(kAlignProperty) : QVariant();
  // A widget with no property counts as alNone.
  return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

void AlignChildren(QWidget* parent) {
  // setGeometry below raises Resize events that call back here for the same parent; the aligning
  // list turns those nested calls into no-ops, and the guard removes the entry on any exit.
  if (!parent || std::find(aligning.begin(), aligning.end(), parent) != aligning.end()) return;
  aligning.push_back(parent);
  struct Done {
    ~Done() { aligning.pop_back(); }
  } done;
  QRect room = parent->contentsRect();
  const QObjectList& kids = parent->children();
  // Passes run top, bottom, left, right, then client, and each pass uses child order. With
  // contents 200x100, a top child of height 20 and a left child of width 50: top gets
  // (0,0,200,20), left (0,20,50,80), client (50,20,150,80).
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (QObject* o : kids) {
      auto* c = qobject_cast<QWidget*>(o);
      if (!c || c->isWindow() || c->isHidden() || GetAlign(c) != pass) continue;
      QRect g;
      switch (pass) {
        case alTop:
          g = QRect(room.left(), room.top(), room.width(), c->height());
          room.setTop(room.top() + c->height());
          break;
        case alBottom:
          // QRect bottom() is inclusive, hence the +1.
          g = QRect(room.left(), room.bottom() + 1 - c->height(), room.width(), c->height());
          room.setBottom(room.bottom() - c->height());
          break;
        case alLeft:
          g = QRect(room.left(), room.top(), c->width(), room.height());
          room.setLeft(room.left() + c->width());
          break;
        case alRight:
          g = QRect(room.right() + 1 - c->width(), room.top(), c->width(), room.height());
          room.setRight(room.right() - c->width());
          break;
        default:
          g = room;
          break;
      }
      // Once the room is used up, sizes are clamped to 0 rather than going negative.
      g.setWidth(std::max(0, g.width()));
      g.setHeight(std::max(0, g.height()));
      // Geometry is set only when it differs, which avoids needless resize events.
      if (c->geometry() != g) c->setGeometry(g);
    }
  }
}

}  // namespace FlatUtilitys

TFlatColorControl::TFlatColorControl(QWidget* parent, TColor colorFocused)
    : QWidget(parent), colorFocused_(colorFocused) {}

TColor TFlatColorControl::Color() const {
  // When following the parent, the colour is read live each time, with color_ as the fallback.
  return parentColor_ ? FlatUtilitys::ParentColorOf(this, color_) : color_;
}

void TFlatColorControl::SetColor(TColor Value) {
  color_ = Value;
  parentColor_ = false;
  CalcAdvancedColors();
  update();
}

void TFlatColorControl::SetParentColor(bool Value) {
  parentColor_ = Value;
  CalcAdvancedColors();
  update();
}

void TFlatColorControl::SetColorFocused(TColor Value) {
  SetStateColor(colorFocused_, Value);
}

void TFlatColorControl::SetColorDown(TColor Value) {
  SetStateColor(colorDown_, Value);
}

void TFlatColorControl::SetColorBorder(TColor Value) {
  SetStateColor(colorBorder_, Value);
}

void TFlatColorControl::SetAdvColorFocused(int Value) {
  SetAdvColor(advColorFocused_, Value);
}

void TFlatColorControl::SetAdvColorDown(int Value) {
  SetAdvColor(advColorDown_, Value);
}

void TFlatColorControl::SetAdvColorBorder(int Value) {
  SetAdvColor(advColorBorder_, Value);
}

void TFlatColorControl::SetUseAdvColors(bool Value) {
  useAdvColors_ = Value;
  // Enabling advanced colours also follows the parent, and disabling switches to color_.
  parentColor_ = Value;
  CalcAdvancedColors();
  update();
}

void TFlatColorControl::SetStateColor(TColor& Field, TColor Value) {
  Field = Value;
  update();
}

void TFlatColorControl::SetAdvColor(int& Field, int Value) {
  // Percentages are clamped, e.g. 150 becomes 100.
  Field = std::clamp(Value, 0, 100);
  CalcAdvancedColors();
  update();
}

void TFlatColorControl::CalcAdvancedColors() {
  // The previous state colours serve as BaseColor, so they survive only where the percentage is 0.
  if (!useAdvColors_) return;
  const TColor base = Color();
  colorFocused_ = FlatUtilitys::CalcAdvancedColor(base, colorFocused_, advColorFocused_, false);
  colorDown_ = FlatUtilitys::CalcAdvancedColor(base, colorDown_, advColorDown_, true);
  colorBorder_ = FlatUtilitys::CalcAdvancedColor(base, colorBorder_, advColorBorder_, true);
}

void TFlatColorControl::FollowParentColor() {
  // A palette change re-attaches to the parent colour only when advanced colours are on.
  if (!useAdvColors_) return;
  parentColor_ = true;
  CalcAdvancedColors();
}

void TFlatColorControl::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::PaletteChange:
      FollowParentColor();
      update();
      break;
    case QEvent::FontChange:
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void TFlatColorControl::MouseEnter() {
  if (!isEnabled() || mouseInControl_) return;
  mouseInControl_ = true;
  update();
}

void TFlatColorControl::MouseLeave() {
  // While MouseHeld is true, leaving does not clear the hover state.
  if (!isEnabled() || !mouseInControl_ || MouseHeld()) return;
  mouseInControl_ = false;
  update();
}

TFlatContainer::TFlatContainer(QWidget* parent, TColor color) : QWidget(parent), color_(color) {}

void TFlatContainer::SetTransparent(bool Value) {
  transparent_ = Value;
  update();
}

TColor TFlatContainer::Color() const {
  return parentColor_ ? FlatUtilitys::ParentColorOf(this, color_) : color_;
}

void TFlatContainer::SetColor(TColor Value) {
  color_ = Value;
  parentColor_ = false;
  CalcAdvancedColors();
  // Publishing the colour to the palette lets children that follow their parent read it through
  // ParentColorOf.
  FlatUtilitys::ApplyOwnColor(this, parentColor_, color_);
}

void TFlatContainer::SetParentColor(bool Value) {
  parentColor_ = Value;
  CalcAdvancedColors();
  FlatUtilitys::ApplyOwnColor(this, parentColor_, color_);
}
