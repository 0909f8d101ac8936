// The batch rename window: every selected file renamed after a template in which a run of "#"
// becomes a number counting from a start, padded with zeros to the run's length; each file keeps
// its folder and its suffix, and no file is ever replaced.
#pragma once

#include "app/batch/BatchForm.h"

class TFlatCheckBox;

class TFormbatchRename : public TBatchForm {
  Q_OBJECT

 public:
  TFormbatchRename();

  TFlatGroupBox* GroupTemplate = nullptr;
  TFlatEdit* EditTemplate = nullptr;
  TFlatCheckBox* CheckNumber = nullptr;
  QLabel* LabelStart = nullptr;
  TFlatEdit* EditNumber = nullptr;
  QLabel* LabelSample = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;

  // The five sample names of the template as it stands.
  void SetSample();
  void EditTemplateChange();
  void EditNumberChange();
  void EditNumberKeyPress(QChar& Key);
  void BtnOKClick() override;

 protected:
  void FormShow() override;
};

extern TFormbatchRename* FormbatchRename;
