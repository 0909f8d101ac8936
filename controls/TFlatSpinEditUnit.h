// The flat integer entry with a pair of arrow buttons, used for sizes, angles, offsets and
// counts. Only digits and a leading minus can be typed or pasted; on leaving, text that does not
// read as a number in MinValue..MaxValue is replaced by the clamped value.
#pragma once

#include "controls/TFlatEditUnit.h"
#include "controls/TFlatSpinButtonUnit.h"

class TFlatSpinEditInteger : public TCustomFlatEdit {
  Q_OBJECT

 public:
  explicit TFlatSpinEditInteger(QWidget* parent = nullptr);
  ~TFlatSpinEditInteger() override;

  // The text as a number; text that does not read as one gives MinValue.
  int Value() const;
  // Clamped to MinValue..MaxValue (unless they are equal) and written as decimal text.
  void SetValue(int Value);
  int MinValue() const { return minValue_; }
  void SetMinValue(int Value) { minValue_ = Value; }
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int Value) { maxValue_ = Value; }
  int Increment() const { return increment_; }
  void SetIncrement(int Value) { increment_ = Value; }
  // False: the text can only be changed with the arrows and keys Up and Down.
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool Value) { editorEnabled_ = Value; }
  // Entering the field selects all its text (not when entered by a mouse click).
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool Value) { autoSelect_ = Value; }
  TSpinButton* Button() const { return button_; }

  // Value + Increment, or a beep when ReadOnly.
  virtual void UpClick();
  virtual void DownClick();
  // Whether a typed character may go on: digits, "-" and control characters other than Enter;
  // with EditorEnabled false only control characters other than Backspace.
  virtual bool IsValidChar(QChar Key) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void AdjustHeight() override;
  bool AcceptTypedChar(QChar key) override;

 private:
  int CheckValue(int value) const;
  void PlaceButton();

  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
  TSpinButton* button_ = nullptr;
  bool editorEnabled_ = true;
  bool autoSelect_ = true;
};
