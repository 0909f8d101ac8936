// The batch resize window: every selected picture scaled by a percentage, or to a size in pixels
// along a chosen side (the long or short side, the width or the height) with the other side in
// proportion, enlarging, reducing or both.
#pragma once

#include <cstdint>

#include "app/batch/BatchForm.h"
#include "platform/Types.h"

class TFlatComboBox;
class TFlatSpinEditInteger;

class TFormbatchResize : public TBatchForm {
  Q_OBJECT

 public:
  TFormbatchResize();

  TFlatGroupBox* GroupNewSize = nullptr;
  TFlatRadioButton* CheckPercentage = nullptr;
  TFlatSpinEditInteger* EditPercentage = nullptr;
  TFlatRadioButton* CheckPixels = nullptr;
  TFlatSpinEditInteger* EditSize = nullptr;
  TFlatComboBox* ComboBoxFit = nullptr;
  TFlatComboBox* comboBoxEnlargeOrReduce = nullptr;

  void BtnOKClick() override;
  void CheckPercentageClick();
  void CheckPixelsClick();
  void EditPercentageKeyPress(QChar& Key);
  void EditSizeKeyPress(QChar& Key);
  void EditPercentageChange();
  void EditSizeChange();

  // The new size of a W x H picture: by Percent when Percentage, otherwise Size pixels along the
  // side Fit chooses (0 long, 1 short, 2 width, 3 height) with Mode 0 enlarge or reduce, 1
  // enlarge only, 2 reduce only. Computed in 64 bits and checked by the one size rule (at least
  // 1, within memory; throws Exception when too large).
  static TSize NewSize(int W, int H, bool Percentage, int64_t Percent, int64_t Size, int Fit,
                       int Mode);

 protected:
  void FormShow() override;
};

extern TFormbatchResize* FormbatchResize;
