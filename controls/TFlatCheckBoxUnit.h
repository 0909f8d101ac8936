// The flat check box, and what it shares with its twin, the flat radio button: a small box filled
// in a state colour (resting, hot or focused, pressed), a mark when checked, and the caption
// beside it.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "platform/Colors.h"
#include "platform/Types.h"

class QPainter;

// The check box and the radio button. Hot means the mouse is over the control; a control stays
// hot while its left button is held, also when the pointer leaves it.
class TFlatCheckControl : public QWidget {
  Q_OBJECT

 public:
  explicit TFlatCheckControl(QWidget* parent = nullptr);
  ~TFlatCheckControl() override;

  bool Checked() const { return checked_; }
  virtual void SetChecked(bool Value) = 0;
  // Paint the parent's background first instead of Color.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // "&x" marks the accelerator x (Alt+x).
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& Value);
  // The box fill at rest. While ParentColor is set it is the parent's colour; setting it clears
  // ParentColor.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);
  // Box fill while focused or hot, and while the left button is held.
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
  bool MouseDown() const { return mouseDown_; }
  bool Focused() const { return focused_; }
  // The box, in client coordinates.
  TRect BoxRect() const;

 signals:
  void onClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The left button came up after going down here: MouseUp decides what it does.
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

  // Box size (11 for the check box, 10 for the radio button) and side.
  virtual int BoxSize() const = 0;
  bool LayoutRight() const { return layoutRight_; }
  void SetLayoutRight(bool Value);
  TColor ColorMark() const { return colorMark_; }
  void SetColorMark(TColor Value);
  virtual void DrawBox(QPainter& canvas) = 0;
  // The accelerator of the caption was pressed.
  virtual void Accelerator() = 0;
  // The left button came up at p (client coordinates) after a press on the control.
  virtual void MouseUp(QPoint p) = 0;
  void Click() { emit onClick(); }

  bool checked_ = false;
  bool mouseInControl_ = false;
  bool mouseDown_ = false;
  bool focused_ = false;

 private:
  // The shared writers of the colour properties and of the AdvColor percentages.
  void SetStateColor(TColor& Field, TColor Value);
  void SetAdvColor(int& Field, int Value);
  void CalcAdvancedColors();
  void MouseEnter();
  void MouseLeave();
  void DrawCaption(QPainter& canvas);

  bool transparent_ = false;
  QString caption_;
  TColor color_ = 0xE1EAEB;
  bool parentColor_ = true;
  TColor colorFocused_ = clWhite;
  TColor colorDown_ = 0xC5D6D9;
  TColor colorMark_ = clBlack;
  TColor colorBorder_ = 0x8396A0;
  int advColorFocused_ = 10;
  int advColorDown_ = 10;
  int advColorBorder_ = 50;
  bool useAdvColors_ = false;
  bool layoutRight_ = false;
  int shortcutId_ = 0;
};

enum TCheckBoxLayout { checkboxLeft, checkboxRight };

class TFlatCheckBox : public TFlatCheckControl {
  Q_OBJECT

 public:
  explicit TFlatCheckBox(QWidget* parent = nullptr);
  ~TFlatCheckBox() override;

  // A change reports onClick.
  void SetChecked(bool Value) override;
  TColor ColorCheck() const { return ColorMark(); }
  void SetColorCheck(TColor Value) { SetColorMark(Value); }
  TCheckBoxLayout Layout() const { return LayoutRight() ? checkboxRight : checkboxLeft; }
  void SetLayout(TCheckBoxLayout Value) { SetLayoutRight(Value == checkboxRight); }

 protected:
  void MouseUp(QPoint p) override;
  void keyPressEvent(QKeyEvent* event) override;
  int BoxSize() const override { return 11; }
  void DrawBox(QPainter& canvas) override;
  void Accelerator() override;
};
