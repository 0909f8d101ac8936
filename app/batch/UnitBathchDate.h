// The batch date window: a date printed into a corner of every selected photo with the
// anti-aliased text renderer, either the date the camera recorded in the photo's EXIF data or a
// date typed in; three sizes relative to the picture's height, a colour or a gradient.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/batch/BatchForm.h"
#include "platform/Graphics.h"

class TAALabel;
class TColorSwatch;
class TFlatCheckBox;
class TFlatColorComboBox;
class TFlatComboBox;

// A date the camera recorded.
struct TExifDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

class TFormbatchDate : public TBatchForm {
  Q_OBJECT

 public:
  TFormbatchDate();

  TFlatGroupBox* GroupDate = nullptr;
  TFlatRadioButton* CheckExif = nullptr;
  TFlatRadioButton* CheckCustom = nullptr;
  TFlatEdit* EditDate = nullptr;
  QLabel* LabelPosition = nullptr;
  TFlatComboBox* ComboBoxPosition = nullptr;
  QLabel* LabelSize = nullptr;
  TFlatComboBox* ComboBoxSize = nullptr;
  QLabel* LabelColor = nullptr;
  TFlatColorComboBox* ColorComboBox1 = nullptr;
  TFlatCheckBox* CheckBoxGradient = nullptr;
  TColorSwatch* LabelColorA = nullptr;
  TColorSwatch* LabelColorB = nullptr;
  TFlatSpeedButton* BtnHelp = nullptr;
  TAALabel* AALabel1 = nullptr;  // hidden: its font is the stamp's font

  void CheckExifClick();
  void CheckCustomClick();
  void BtnHelpClick();
  void LabelColorAClick();
  void LabelColorBClick();
  void BtnOKClick() override;

  // The date the photo was taken, from the EXIF data in the bytes of its file (the original date,
  // else the digitised one, else the file's date); false when it has none that reads as a date.
  static bool ReadExifDate(const uint8_t* Bytes, size_t Size, TExifDate& Date);
  // A date as the system writes dates in short.
  static std::string ShortDateText(const TExifDate& Date);
  // Draws Text into a corner of Bmp (Position 0 bottom right, 1 bottom left, 2 top right, 3 top
  // left) in Font at the size SizeIndex gives for the picture's height (0 large, 1 middle, 2
  // small), in Color or the gradient from A to B. Throws Exception when the text is too large to
  // draw; Bmp is then unchanged.
  static void StampText(TBitmap& Bmp, const std::string& Text, const TFont& Font, int Position,
                        int SizeIndex, TColor Color, bool Gradient, TColor A, TColor B);

 protected:
  void FormShow() override;
};

extern TFormbatchDate* FormbatchDate;
