// The batch convert window: every selected picture saved in JPEG, bitmap, PNG or GIF format under
// its name with the new suffix.
#pragma once

#include "app/batch/BatchForm.h"

class TFormbatchConvert : public TBatchForm {
  Q_OBJECT

 public:
  TFormbatchConvert();

  TFlatGroupBox* GroupNewFormat = nullptr;
  TFlatRadioButton* CheckJPG = nullptr;
  TFlatRadioButton* Checkbmp = nullptr;
  TFlatRadioButton* CheckPNG = nullptr;
  TFlatRadioButton* CheckGIF = nullptr;

  void BtnOKClick() override;
  // ".jpg", ".bmp", ".png" or ".gif" by the checked format.
  std::string NewExtension() const;
};

extern TFormbatchConvert* FormbatchConvert;
