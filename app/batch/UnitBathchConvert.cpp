/*
 * Batch convert window: radio buttons choose the output format, and OK passes the matching suffix
 * to RunPictureTool with a work step that leaves each picture untouched, so the suffix is the only
 * thing that differs between formats.
 */
#include "app/batch/UnitBathchConvert.h"

#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormbatchConvert* FormbatchConvert = nullptr;

TFormbatchConvert::TFormbatchConvert()
    : TBatchForm("FormbatchConvert", "Batch Convert", 380, 296, true, 128,
                 "Remove/replace original  files") {
  GroupNewFormat = MakeGroup(this, "GroupNewFormat", "New format", 10, 8, 360, 112);
  CheckJPG = MakeRadioButton(GroupNewFormat, "CheckJPG", "JPEG  ( *.jpg )", 12, 18, 200);
  Checkbmp = MakeRadioButton(GroupNewFormat, "Checkbmp", "Bitmap  ( *.bmp)", 12, 40, 200);
  CheckPNG = MakeRadioButton(GroupNewFormat, "CheckPNG", "PNG  ( *.png )", 12, 62, 200);
  CheckGIF = MakeRadioButton(GroupNewFormat, "CheckGIF", "GIF  ( *.gif )", 12, 84, 200);
  CheckJPG->SetChecked(true);
}

std::string TFormbatchConvert::NewExtension() const {
  if (Checkbmp->Checked()) return ".bmp";
  if (CheckPNG->Checked()) return ".png";
  if (CheckGIF->Checked()) return ".gif";
  // Also reached when no button is checked, so JPEG is the fallback as well as the default.
  return ".jpg";
}

void TFormbatchConvert::BtnOKClick() {
  RunPictureTool(
      NewExtension(), [](TBitmap&, const std::string&) {}, " images converted!", "Converted Over");
}
