// The flat toolbar button: a glyph or a caption on a flat face that lights up under the mouse,
// looks pressed while held and can stay down as one of a group of buttons.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/FlatUtilitys.h"
#include "platform/Colors.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

// When the face is painted: never, only while the mouse is over the button, or always.
enum TTransparentMode { tmAlways, tmNotFocused, tmNone };

// Up; Disabled; Pressed (held by the mouse); Exclusive (down as part of a group).
enum class TButtonState { Up, Disabled, Pressed, Exclusive };

class TFlatSpeedButton : public TFlatColorControl {
  Q_OBJECT

 public:
  explicit TFlatSpeedButton(QWidget* parent = nullptr);
  ~TFlatSpeedButton() override;

  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode Value);
  // In a group, whether the down button can be raised by clicking it again. Setting it passes
  // the value on to the rest of the group.
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool Value);
  // Color, ParentColor, ColorFocused, ColorDown, ColorBorder, the AdvColor percentages and
  // UseAdvColors come from TFlatColorControl.
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor Value);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor Value);
  // 0: a plain button. Buttons of one parent with the same non-zero index form a group in which
  // at most one is down.
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  // Forced to false without a group; a down button stays down unless AllowAllUp.
  bool Down() const { return down_; }
  void SetDown(bool Value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& Value);
  // Up to four cells side by side (up, disabled, pressed, exclusive). A glyph whose width is a
  // multiple of its height sets NumGlyphs to that ratio (1 when it exceeds 4).
  const TBitmap& Glyph() const { return glyph_; }
  void SetGlyph(const TBitmap& Value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout Value);
  // -1 centres; values below -1 are ignored.
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  // 1..4; other values are ignored.
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int Value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  // Given to the dialog that holds the button when it is clicked (0 closes nothing).
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int Value) { modalResult_ = Value; }

  TButtonState State() const { return state_; }
  bool Dragging() const { return dragging_; }
  // Where the last painting placed the glyph and the caption.
  TPoint GlyphPos() const { return glyphPos_; }
  TRect TextBounds() const { return textBounds_; }

  // Hands ModalResult to the containing dialog, then reports onClick.
  virtual void Click();

 signals:
  void onClick();
  void onDblClick();
  void onMouseEnter();
  void onMouseLeave();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

  // Whether a release inside the button clicks it (the auto-repeating buttons click on press).
  virtual bool ClickOnRelease() const { return true; }
  // Inside for the press tracking: X 0..ClientWidth-1, Y 0..ClientHeight.
  bool InsideForRelease(int x, int y) const;
  // A drag that began here keeps the button hot.
  bool MouseHeld() const override { return dragging_; }

 private:
  // Tells the other buttons of the group that this one went down (or changed AllowAllUp).
  void UpdateExclusive();
  void ButtonPressed(int group, TFlatSpeedButton* sender);

  TTransparentMode transparentMode_ = tmNone;
  TRect textBounds_;
  TPoint glyphPos_;
  int numGlyphs_ = 1;
  TColor colorHighLight_ = clWhite;
  TColor colorShadow_ = clBlack;
  int groupIndex_ = 0;
  TBitmap glyph_;
  bool down_ = false;
  bool dragging_ = false;
  bool allowAllUp_ = false;
  TButtonLayout layout_ = blGlyphTop;
  int spacing_ = 4;
  int margin_ = -1;
  int modalResult_ = 0;
  TButtonState state_ = TButtonState::Up;
  QString caption_;
  int shortcutId_ = 0;
};
