// The flat radio button: a circle filled in a state colour with a dot when checked. Checking one
// unchecks the radio buttons of the same parent with the same GroupIndex.
#pragma once

#include "controls/TFlatCheckBoxUnit.h"

enum TRadioButtonLayout { radioLeft, radioRight };

class TFlatRadioButton : public TFlatCheckControl {
  Q_OBJECT

 public:
  explicit TFlatRadioButton(QWidget* parent = nullptr);
  ~TFlatRadioButton() override;

  // Checking unchecks the group and reports onClick; unchecking reports nothing. A checked radio
  // button is a tab stop, an unchecked one is not.
  void SetChecked(bool Value) override;
  TColor ColorDot() const { return ColorMark(); }
  void SetColorDot(TColor Value) { SetColorMark(Value); }
  TRadioButtonLayout Layout() const { return LayoutRight() ? radioRight : radioLeft; }
  void SetLayout(TRadioButtonLayout Value) { SetLayoutRight(Value == radioRight); }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value) { groupIndex_ = Value; }

 protected:
  void MouseUp(QPoint p) override;
  void focusInEvent(QFocusEvent* event) override;
  int BoxSize() const override { return 10; }
  void DrawBox(QPainter& canvas) override;
  void Accelerator() override;

 private:
  int groupIndex_ = 0;
};
