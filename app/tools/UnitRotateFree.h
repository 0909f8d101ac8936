// The free rotation window: turns the working picture by a whole number of degrees from -359 to
// 359 onto a background colour, either growing the canvas to hold the whole turned picture
// ("Adjust size") or cutting it back, centred, to the size it had. A 220-pixel copy of the
// picture previews every change inside the window.
#pragma once

#include "app/tools/ToolForm.h"

class QLabel;
class TFlatCheckBox;
class TFlatColorComboBox;
class TFlatPanel;
class TFlatSpinEditInteger;
class TImageView;
class TQorvShadowButton;

class TFormRotatefree : public TToolForm {
  Q_OBJECT

 public:
  TFormRotatefree();

  // The opener (menu and toolbar popup): the angle at 0. Nothing without a picture.
  static void Open();

  QLabel* Label1 = nullptr;
  TFlatSpinEditInteger* SpinEditInteger1 = nullptr;  // the angle
  QLabel* Label2 = nullptr;
  TFlatColorComboBox* ColorComboBox1 = nullptr;  // the background
  TFlatPanel* PanelRotate = nullptr;
  TImageView* imgRotate = nullptr;
  TFlatCheckBox* CheckBoxAdjustSize = nullptr;
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // Shows Bmp in imgRotate, fitted into PanelRotate and centred.
  void ImgRotateChange(const TBitmap& Bmp);
  // Cuts or pads Rotated, centred, to Unrotated's size on the background colour.
  void CutBmp(TBitmap& Rotated, const TBitmap& Unrotated) const;
  // The angle field: an empty text, a value beyond -359..359 or no number count as 0.
  int Angle() const;

  void SpinEditInteger1Change();
  void ColorComboBox1Change();
  void CheckBoxAdjustSizeClick();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  // The rotated preview of AltBackupBmp with the window's settings, shown.
  void Preview();

  bool ready_ = false;  // the preview source is in place: changes of the settings preview
};

extern TFormRotatefree* FormRotatefree;
