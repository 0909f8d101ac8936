// The image size window: a new width and height for the whole picture, in pixels or in percent,
// optionally keeping its proportions (the chain between the two fields). OK resamples the working
// picture with the engine's bilinear resize.
#pragma once

#include "app/tools/ToolForm.h"

class QLabel;
class TFlatCheckBox;
class TFlatComboBox;
class TFlatEdit;
class TFlatPanel;
class TFlatSpinEditInteger;
class TImageView;
class TQorvShadowButton;

class TFormSize : public TToolForm {
  Q_OBJECT

 public:
  TFormSize();

  // The opener (menu and toolbar): the fields show the picture's size. Nothing without a picture.
  static void Open();

  TFlatPanel* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TFlatEdit* EditWidth = nullptr;   // the current width, read-only
  TFlatEdit* EditHeight = nullptr;  // the current height, read-only
  TFlatSpinEditInteger* SpinEditIntegerWidth = nullptr;
  TFlatSpinEditInteger* SpinEditIntegerHeight = nullptr;
  TFlatComboBox* ComboBox1 = nullptr;  // "Pixels" or "%"
  TFlatCheckBox* CheckBoxPreserveRatio = nullptr;
  TImageView* imgLock = nullptr;                   // the chain between the two fields
  TImageView* Img1 = nullptr;                      // hidden: the closed chain
  TImageView* Img2 = nullptr;                      // hidden: the open chain
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  void CheckBoxPreserveRatioClick();
  void SpinEditIntegerWidthChange();
  void SpinEditIntegerHeightChange();
  void ComboBox1Change();
  void SpinEditIntegerWidthKeyPress(QChar& Key);
  void SpinEditIntegerHeightKeyPress(QChar& Key);
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

  // The size OK makes, from the fields and the unit: every side at least 1, refused with a
  // message when a field holds no number of 1 to 100000 or the picture would not fit in memory.
  TSize TargetSize() const;

  // The chain pictures, drawn in code: closed (the ratio is kept) and open.
  static TBitmap ChainPicture(bool Closed, TColor Background);

 protected:
  void FormShow() override;

 private:
  // The ratio coupling: the field typed into sets the other one.
  void Couple(TFlatSpinEditInteger* From, TFlatSpinEditInteger* To, int FromSide, int ToSide);
  bool Percent() const;

  bool ready_ = false;     // off while FormShow fills the fields
  bool coupling_ = false;  // a field is being written by the coupling: it does not drive back
};

extern TFormSize* FormSize;
