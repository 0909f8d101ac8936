// The flat check box, and what it shares with its twin, the flat radio button: a small box filled
// in a state colour (resting, hot or focused, pressed), a mark when checked, and the caption
// beside it.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "controls/FlatUtilitys.h"
#include "platform/Colors.h"
#include "platform/Types.h"

class QPainter;

// The check box and the radio button. Hot means the mouse is over the control; a control stays
// hot while its left button is held, also when the pointer leaves it.
class TFlatCheckControl : public TFlatColorControl {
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
  // The box fill at rest (Color), while focused or hot (ColorFocused), while the left button is
  // held (ColorDown), and the border: TFlatColorControl. Setting UseAdvColors to the value it
  // already has changes nothing.
  void SetUseAdvColors(bool Value);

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
  bool MouseHeld() const override { return mouseDown_; }

  bool checked_ = false;
  bool mouseDown_ = false;
  bool focused_ = false;

 private:
  void DrawCaption(QPainter& canvas);

  bool transparent_ = false;
  QString caption_;
  TColor colorMark_ = clBlack;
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
