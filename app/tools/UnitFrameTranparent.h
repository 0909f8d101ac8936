// The transparent frame window: a translucent coloured border, square or with round corners,
// laid over the edge of the picture. Width in percent, colour, transparency and the corner shape
// preview at once on the display copy; OK applies the same to the working picture.
#pragma once

#include "app/tools/ToolForm.h"
#include "platform/Colors.h"

class QLabel;
class TFlatCheckBox;
class TFlatColorComboBox;
class TFlatSpinEditInteger;
class TQorvShadowButton;
class TtovTracker;

class TFormFrameTranparent : public TToolForm {
  Q_OBJECT

 public:
  TFormFrameTranparent();

  // The opener (menu and toolbar popup): the opening values, previewed. Nothing without a
  // picture.
  static void Open();

  TFlatSpinEditInteger* EditWidth = nullptr;
  TFlatColorComboBox* ComboboxColor = nullptr;
  TtovTracker* TrackBar1 = nullptr;
  TFlatCheckBox* CheckBox1 = nullptr;
  TQorvShadowButton* QorvShadowButton1 = nullptr;  // Default
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The frame with the window's settings: square or round corners, Percent of the quarter of the
  // longer side, Transparency 0..100 as the weight of the picture (out of 255). Width 0 leaves
  // the picture as it is.
  static void FrameOperation(TBitmap& Bmp, TColor Color, int Percent, int Transparency, bool Round);
  // The controls' values to their opening ones: width 10, white, square corners, 70.
  void SetOpeningValues();
  // The frame operation on Bmp with the controls' current values.
  void ApplyFrame(TBitmap& Bmp) const;

  void FrameChange();
  void EditWidthChange();
  void EditWidthKeyPress(QChar& Key);
  void ComboboxColorChange();
  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void CheckBox1Click();
  void QorvShadowButton1Click();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;
  void FormClose() override;
};

extern TFormFrameTranparent* FormFrameTranparent;
