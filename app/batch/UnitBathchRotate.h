// The batch rotate window: every selected picture turned by a quarter or half turn, or flipped.
#pragma once

#include "app/batch/BatchForm.h"

class TFormbatchRotate : public TBatchForm {
  Q_OBJECT

 public:
  TFormbatchRotate();

  TFlatGroupBox* GroupRotate = nullptr;
  TFlatRadioButton* Check90 = nullptr;
  TFlatRadioButton* Check270 = nullptr;
  TFlatRadioButton* Check180 = nullptr;
  TFlatRadioButton* CheckH = nullptr;
  TFlatRadioButton* CheckV = nullptr;

  void BtnOKClick() override;
  // The engine operation of the checked option.
  void (*Operation() const)(TBitmap&);
};

extern TFormbatchRotate* FormbatchRotate;
