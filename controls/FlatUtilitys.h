// What the flat-look controls share: 3-D frames, the parent's painting under a transparent
// control, the disabled image of a glyph, shades derived from a parent's colour, the layout of a
// glyph and a caption in a button, accelerators and embossed captions, and a few font and
// rectangle questions; and the two base classes of the flat buttons and check controls
// (TFlatColorControl) and of the flat containers (TFlatContainer).
//
// Drawing follows the pixel rules the controls were designed with: a rectangle covers Left..Right-1
// and Top..Bottom-1 (TRect), and a line or polyline leaves out its final point. The helpers below
// keep those rules in one place so that every control's frame lands on the same pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <initializer_list>

#include "platform/Colors.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class QPainter;

// Where a button's glyph sits relative to its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

namespace FlatUtilitys {

// ---- Pixel conventions ----

// The colour as Qt wants it, system colours resolved first.
QColor ToQColor(TColor color);
// The rectangle's pixels as a QRect (Right and Bottom are outside a TRect).
QRect ToQRect(const TRect& r);
// Fills Left..Right-1 x Top..Bottom-1; an empty or inverted rectangle fills nothing.
void FillRect(QPainter& canvas, const TRect& r, TColor color);
// A one-pixel frame on the outermost pixels of the rectangle.
void FrameRect(QPainter& canvas, const TRect& r, TColor color);
// The dotted black frame on the outermost pixels of the rectangle that marks the control holding
// the keyboard focus.
void DrawFocusMark(QPainter& canvas, const TRect& r);
// A one-pixel line from `from` towards `to`, without the pixel at `to`.
void DrawLine(QPainter& canvas, TPoint from, TPoint to, TColor color);
// Consecutive lines through the points; every vertex but the last is drawn.
void Polyline(QPainter& canvas, std::initializer_list<TPoint> points, TColor color);

// Draws the bitmap at (x, y); with transparentBottomLeft, pixels of the colour of its bottom-left
// pixel are left out (the masked drawing of glyphs).
void DrawBitmap(QPainter& canvas, int x, int y, const TBitmap& bmp, bool transparentBottomLeft);

// ---- Colours of parents and children ----

// The colour a control with ParentColor shows: its parent's background (QPalette::Window), or
// fallback without a parent.
TColor ParentColorOf(const QWidget* control, TColor fallback);
// Makes color the background its children see as their parent's colour.
void PublishColor(QWidget* control, TColor color);
// Children read their parent's colour from the palette: publishes color unless parentColor, where
// the control drops its own palette and follows its parent's again. Repaints the control.
void ApplyOwnColor(QWidget* control, bool parentColor, TColor color);

// ---- The system beep ----

// Sounds the beep that tells the user an input was refused (through the replaceable services).
void MessageBeep();

// ---- Align ----

// Docks control to a side of its parent or lets it fill what is left (alClient). The parent
// lays out its aligned children when it is resized or they change: first every alTop child in
// child order, then alBottom, alLeft, alRight and alClient, each taking its strip from the room
// the earlier ones left. Hidden children take no room. alNone leaves the geometry alone.
void SetAlign(QWidget* control, TAlign align);
TAlign GetAlign(const QWidget* control);
// Lays out parent's aligned children now.
void AlignChildren(QWidget* parent);

// ---- Frames and backgrounds ----

// Width rings from the outside in: top and left edges in TopColor, right and bottom edges in
// BottomColor (which owns the bottom-left and top-right corners). Rect is taken by value.
void Frame3D(QPainter& Canvas, TRect Rect, TColor TopColor, TColor BottomColor, int Width);
// Paints what Control's parent shows beneath it (its background and own painting, not its other
// children) into Canvas, whose origin is Control's top-left. Does nothing without a parent.
void DrawParentImage(QWidget* Control, QPainter& Canvas);

// ---- Glyphs and colours ----

// The embossed image of a disabled glyph: Source's pixels of OutlineColor become ShadowColor, with
// a HighlightColor copy one pixel right and down beneath them when DrawHighlight; all others
// become BackColor.
TBitmap CreateDisabledBitmap(const TBitmap& Source, TColor OutlineColor, TColor BackColor,
                             TColor HighlightColor, TColor ShadowColor, bool DrawHighlight);
// A shade of ParentColor Percent lighter or darker (on the 0..240 lightness scale, starting 10
// above the parent); Percent 0 gives BaseColor.
TColor CalcAdvancedColor(TColor ParentColor, TColor BaseColor, uint8_t Percent, bool Darker);

// ---- Layout and fonts ----

// The caption as it is shown: "&x" marks an accelerator and "&&" is a plain "&".
QString DisplayCaption(const QString& caption);
// The accelerator character of a caption (lower case), or a null QChar.
QChar AcceleratorChar(const QString& caption);
// Gives up control's shortcut shortcutId and grabs the accelerator of caption (Alt+x) instead;
// shortcutId becomes the new one, or 0 when the caption has none.
void GrabAccelerator(QWidget* control, const QString& caption, int& shortcutId);
// Draws text in r with control's font: in its palette's text colour, or embossed while the control
// is disabled (a highlight copy one pixel right and down, the shadow in place).
void DrawCaption(QPainter& canvas, const QWidget* control, const QRect& r, int flags,
                 const QString& text);

// Places one glyph cell (Glyph's width / NumGlyphs) and the caption inside Client. Margin and
// Spacing of -1 mean "centre" and "share what is left"; Offset is the pressed offset.
void CalcButtonLayout(const QFont& Font, const TRect& Client, TPoint Offset, const QString& Caption,
                      TButtonLayout Layout, int Margin, int Spacing, const TBitmap* Glyph,
                      int NumGlyphs, TPoint& GlyphPos, TRect& TextBounds);

QFontMetrics GetFontMetrics(const QFont& Font);
// The font's cell height plus an eighth, rounded.
int GetFontHeight(const QFont& Font);
// Whether the two rectangles share a pixel.
bool RectInRect(const TRect& R1, const TRect& R2);
// The smaller of two 16-bit values.
inline uint16_t Min(uint16_t A, uint16_t B) {
  return A < B ? A : B;
}

}  // namespace FlatUtilitys

// What the flat button and the flat check controls share: a face colour that can follow the
// parent's, the colours of the focused (hot), pressed and border looks, the AdvColor percentages
// that derive those three from the face colour while UseAdvColors is set, and whether the mouse is
// over the control. Every setter repaints.
class TFlatColorControl : public QWidget {
  Q_OBJECT

 public:
  // While ParentColor is set this is the parent's colour; setting it clears ParentColor.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);
  TColor ColorFocused() const { return colorFocused_; }
  void SetColorFocused(TColor Value);
  TColor ColorDown() const { return colorDown_; }
  void SetColorDown(TColor Value);
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor Value);
  // Percentages 0..100 of the shades derived from Color while UseAdvColors is set.
  int AdvColorFocused() const { return advColorFocused_; }
  void SetAdvColorFocused(int Value);
  int AdvColorDown() const { return advColorDown_; }
  void SetAdvColorDown(int Value);
  int AdvColorBorder() const { return advColorBorder_; }
  void SetAdvColorBorder(int Value);
  // Derives ColorFocused, ColorDown and ColorBorder from Color; also sets ParentColor alike.
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool Value);

  bool MouseInControl() const { return mouseInControl_; }

 protected:
  TFlatColorControl(QWidget* parent, TColor colorFocused);

  // A change of the palette (the parent's colour) or of the font repaints; with UseAdvColors the
  // shades follow the parent's colour.
  void changeEvent(QEvent* event) override;

  // Writes one of the colour fields and repaints.
  void SetStateColor(TColor& Field, TColor Value);
  void CalcAdvancedColors();
  // The mouse came over the enabled control, or left it; while MouseHeld it stays over.
  void MouseEnter();
  void MouseLeave();
  // Whether a button held down on the control keeps it hot after the pointer left.
  virtual bool MouseHeld() const = 0;

  bool mouseInControl_ = false;

 private:
  void SetAdvColor(int& Field, int Value);
  // The parent's colour changed: with UseAdvColors, Color follows it and the shades are derived
  // again.
  void FollowParentColor();

  TColor color_ = 0xE1EAEB;
  bool parentColor_ = true;
  TColor colorFocused_;
  TColor colorDown_ = 0xC5D6D9;
  TColor colorBorder_ = 0x8396A0;
  int advColorFocused_ = 10;
  int advColorDown_ = 10;
  int advColorBorder_ = 50;
  bool useAdvColors_ = false;
};

// What the flat panel and the flat group box share: a fill colour that is also the one their
// children see as their parent's, following the parent's own while ParentColor is set; the
// parent's painting shown through instead with Transparent; and docking by Align.
class TFlatContainer : public QWidget {
  Q_OBJECT

 public:
  // Shows the parent's painting beneath the control instead of filling with Color.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // While ParentColor is set this is the parent's colour; setting it clears ParentColor.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);
  TAlign Align() const { return FlatUtilitys::GetAlign(this); }
  void SetAlign(TAlign Value) { FlatUtilitys::SetAlign(this, Value); }

 protected:
  TFlatContainer(QWidget* parent, TColor color);

  // Derives colours from Color before a change of it is shown (none here).
  virtual void CalcAdvancedColors() {}

 private:
  bool transparent_ = false;
  TColor color_;
  bool parentColor_ = true;
};
