// The main window's picture commands: turns, flips and ratios, the launchers of the geometry,
// adjustment, text, wand, comparison and frame windows, the one-step adjustments and the effects.
#include "app/EffectRecords.h"
#include "app/GeometryLog.h"
#include "app/ImagePanels.h"
#include "app/Unit1.h"
#include "app/tools/ToolForm.h"
#include "app/tools/UnitAdjust.h"
#include "app/tools/UnitColorBalance.h"
#include "app/tools/UnitColorLevel.h"
#include "app/tools/UnitComparation.h"
#include "app/tools/UnitCrop.h"
#include "app/tools/UnitFrameAdornment.h"
#include "app/tools/UnitFrameNormal.h"
#include "app/tools/UnitFrameTranparent.h"
#include "app/tools/UnitGrayscale.h"
#include "app/tools/UnitLevel.h"
#include "app/tools/UnitLomo.h"
#include "app/tools/UnitPrintmaking.h"
#include "app/tools/UnitRecoveryWand.h"
#include "app/tools/UnitRotateFree.h"
#include "app/tools/UnitSize.h"
#include "app/tools/UnitSketch.h"
#include "app/tools/UnitText.h"
#include "app/tools/UnitTexture.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"

// ---- Geometry commands ----

void TFormMain::GeometryCommand(void (*operation)(TBitmap&), const char* logText) {
  // With no picture loaded the command does nothing and pushes no undo step. Otherwise the order
  // is: change FullBmp in place, refit the shown picture to it, log the step, push the undo step,
  // then show the new size. For example, a 90 degree turn of an 800 x 600 picture leaves 600 x 800
  // in status panel 1.
  if (!ImageLoaded) return;
  BusyOn();
  operation(FullBmp);
  ImgMainResize(FullBmp);
  // The log is part of the state the undo ring records, so it is written before the push.
  GeometryLog.push_back(logText);
  SetUndoRedo();
  ShowSizeText();
  BusyOff();
}

void TFormMain::Rotate90CW1Click() {
  // The log text is the turn in degrees clockwise, so the counter-clockwise quarter turn below is
  // logged as "270"; flips are logged as "Hori" and "Vert".
  GeometryCommand(UnitPhotoFunction::Rotate90CW, "90");
}
void TFormMain::Rotate90CCW1Click() {
  GeometryCommand(UnitPhotoFunction::Rotate90CCW, "270");
}
void TFormMain::Rotate1801Click() {
  GeometryCommand(UnitPhotoFunction::Rotate180, "180");
}
void TFormMain::FlipHorizental1Click() {
  GeometryCommand(UnitPhotoFunction::FlipHorizontal, "Hori");
}
void TFormMain::Flipvertical1Click() {
  GeometryCommand(UnitPhotoFunction::FlipVertical, "Vert");
}

void TFormMain::RatioCommand(void (*operation)(TBitmap&, int, int), const char* logCommand,
                             int Long, int Short) {
  // Follows the same order as GeometryCommand. The log text comes from RatioLogText with the
  // command name and the ratio, so AutoCropClick(3, 2) logs what RatioLogText makes of "AutoCrop",
  // 3 and 2.
  if (!ImageLoaded) return;
  BusyOn();
  operation(FullBmp, Long, Short);
  ImgMainResize(FullBmp);
  GeometryLog.push_back(RatioLogText(logCommand, Long, Short));
  SetUndoRedo();
  ShowSizeText();
  BusyOff();
}

void TFormMain::AutoCropClick(int Long, int Short) {
  // Long and Short go to the engine routine unchanged; the menu item that calls this chooses the
  // ratio.
  RatioCommand(AutoCropToRatio, "AutoCrop", Long, Short);
}
void TFormMain::AutoExtendClick(int Long, int Short) {
  RatioCommand(AutoExtendToRatio, "AutoExtend", Long, Short);
}

// These launchers make no ImageLoaded check of their own; they call the tool window's static Open
// directly.
void TFormMain::Resize1Click() {
  TFormSize::Open();
}
void TFormMain::Crop1Click() {
  TFormCrop::Open();
}
void TFormMain::Rotatefree1Click() {
  TFormRotatefree::Open();
}

// ---- One-step adjustments ----

void TFormMain::QuickAdjust(void (*operation)(TBitmap&, int), int Amount) {
  // The same operation and Amount run twice: first on the display copy, which is shown and painted
  // through ProcessMessages, then on the full-size picture. The display copy is not rebuilt from
  // FullBmp afterwards, and the size is not shown again because an adjustment keeps it.
  if (!ImageLoaded) return;
  BusyOn();
  // The display copy first, so the change shows at once; the working picture follows.
  operation(ViewBmp, Amount);
  panelMain_->SetPicture(ViewBmp);
  ProcessMessages();
  operation(FullBmp, Amount);
  SetUndoRedo();
  BusyOff();
}

void TFormMain::QuickSaturation(int Amount) {
  if (!ImageLoaded) return;
  BusyOn();
  // Source and destination are the same bitmap, so the saturation change happens in place, first
  // on the display copy and then on FullBmp.
  UnitPhotoFunction::Saturation(ViewBmp, ViewBmp, Amount);
  panelMain_->SetPicture(ViewBmp);
  ProcessMessages();
  UnitPhotoFunction::Saturation(FullBmp, FullBmp, Amount);
  SetUndoRedo();
  BusyOff();
}

// A negative darkening lightens, a negative lightening darkens.
void TFormMain::BtnLightClick() {
  QuickAdjust(UnitPhotoFunction::Darkness, -20);
}
void TFormMain::BtnDarkClick() {
  QuickAdjust(UnitPhotoFunction::Lightness, -20);
}
void TFormMain::BtnContrastAClick() {
  QuickAdjust(UnitPhotoFunction::Contrast, 20);
}
void TFormMain::BtnContrastBClick() {
  QuickAdjust(UnitPhotoFunction::Contrast, -20);
}
// The saturation steps are 40, while the lightness and contrast buttons step by 20.
void TFormMain::BtnSaturationAClick() {
  QuickSaturation(40);
}
void TFormMain::BtnSaturationBClick() {
  QuickSaturation(-40);
}

// Unlike the quick adjustments, this works on FullBmp only and then rebuilds the shown picture
// from it through ImgMainResize.
void TFormMain::AutoLevelsClick() {
  if (!ImageLoaded) return;
  BusyOn();
  UnitPhotoFunction::AutoLevels(FullBmp);
  ImgMainResize(FullBmp);
  SetUndoRedo();
  BusyOff();
}

// The same two changes as BtnLightClick followed by BtnContrastAClick (Darkness -20, then Contrast
// 20), applied to FullBmp as one undo step instead of two.
void TFormMain::AutoContrastClick() {
  if (!ImageLoaded) return;
  BusyOn();
  UnitPhotoFunction::Darkness(FullBmp, -20);
  UnitPhotoFunction::Contrast(FullBmp, 20);
  ImgMainResize(FullBmp);
  SetUndoRedo();
  BusyOff();
}

// All three commands open the same adjust window; only the mode differs.
void TFormMain::LightDark1Click() {
  TFormAdjust::Open(TAdjustMode::LightnessDarkness);
}
void TFormMain::BrightnessContrast1Click() {
  TFormAdjust::Open(TAdjustMode::BrightnessContrast);
}
void TFormMain::HueSaturation1Click() {
  TFormAdjust::Open(TAdjustMode::HueSaturation);
}
void TFormMain::Colorbalance1Click() {
  TFormColorBalance::Open();
}

// ---- Effect commands ----

void TFormMain::InstantEffect(const std::function<bool(TBitmap&)>& operation) {
  // The effect runs on a full copy. When the operation returns false, FullBmp is untouched and no
  // undo step is pushed. After Swap, FullBmp holds the result and work holds the old picture.
  if (!ImageLoaded) return;
  BusyOn();
  TBitmap work = FullBmp;
  if (operation(work)) {
    FullBmp.Swap(work);
    work = TBitmap();  // the old picture's memory goes back before the undo step takes its copy
    ImgMainResize(FullBmp);
    // The new picture gets painted before SetUndoRedo takes its copy and refreshes the previews.
    ProcessMessages();
    SetUndoRedo();
  }
  BusyOff();
}

void TFormMain::RunEffect(TEffect Effect) {
  // The record decides how the effect runs. Instant records apply their own Defaults, so a menu
  // click and a preview-panel click give the same result. Only the ColorLevel and Lomo windows
  // receive the effect, because each serves more than one. A Window value that no case lists does
  // nothing.
  const TEffectRecord& e = EffectRecord(Effect);
  switch (e.Window) {
    case TEffectWindow::Instant:
      InstantEffect([&e](TBitmap& b) { return e.Operation(b, e.Defaults); });
      return;
    case TEffectWindow::Level:
      return LevelEffects(Effect);
    case TEffectWindow::ColorLevel:
      return TFormColorLevel::Open(Effect);
    case TEffectWindow::Grayscale:
      return TFormGrayscale::Open();
    case TEffectWindow::Sketch:
      return TFormSketch::Open();
    case TEffectWindow::Printmaking:
      return TFormPrintmaking::Open();
    case TEffectWindow::Lomo:
      return TFormLomo::Open(Effect);
    case TEffectWindow::Texture:
      return TFormTexture::Open();
  }
}

// Each effect command only names its effect. Whether the effect is applied at once or opens a
// window is set in its record, so that change belongs there and not in these handlers.
void TFormMain::Negative1Click() {
  RunEffect(TEffect::Negative);
}
void TFormMain::NotePaper1Click() {
  RunEffect(TEffect::NotePaper);
}
void TFormMain::Emboss1Click() {
  RunEffect(TEffect::Emboss);
}
void TFormMain::Mirrorright2Click() {
  RunEffect(TEffect::MirrorRight);
}
void TFormMain::Mirrorleft1Click() {
  RunEffect(TEffect::MirrorLeft);
}
void TFormMain::Mirrordown1Click() {
  RunEffect(TEffect::MirrorDown);
}
void TFormMain::Mirrorup1Click() {
  RunEffect(TEffect::MirrorUp);
}
void TFormMain::Merge11Click() {
  RunEffect(TEffect::Merge1);
}
void TFormMain::Merge21Click() {
  RunEffect(TEffect::Merge2);
}
void TFormMain::Merge31Click() {
  RunEffect(TEffect::Merge3);
}

void TFormMain::Autoadjust1Click() {
  RunEffect(TEffect::AutoAdjust);
}
void TFormMain::NegativeReversalFilm1Click() {
  RunEffect(TEffect::NegativeReversalFilm);
}
void TFormMain::OliveClick() {
  RunEffect(TEffect::Olive);
}
void TFormMain::tranishcolors1Click() {
  RunEffect(TEffect::TarnishColor);
}
void TFormMain::Revivecolors1Click() {
  RunEffect(TEffect::ReviveColor);
}
void TFormMain::Coldgradient1Click() {
  RunEffect(TEffect::ColdGradient);
}
void TFormMain::Ghostgreen1Click() {
  RunEffect(TEffect::GhostGreen);
}
void TFormMain::Softlight1Click() {
  RunEffect(TEffect::SoftLight);
}
void TFormMain::Artblur1Click() {
  RunEffect(TEffect::ArtBlur);
}
void TFormMain::Crystal1Click() {
  RunEffect(TEffect::Crystal);
}
void TFormMain::Colorpencil1Click() {
  RunEffect(TEffect::ColorPencil);
}
void TFormMain::Poster1Click() {
  RunEffect(TEffect::Poster);
}
void TFormMain::Addnoise2Click() {
  RunEffect(TEffect::AddNoise);
}
void TFormMain::layout1Click() {
  RunEffect(TEffect::Layout);
}

void TFormMain::Colorfilter1Click() {
  RunEffect(TEffect::ColorFilter);
}
void TFormMain::Duotone1Click() {
  RunEffect(TEffect::Duotone);
}
void TFormMain::Studio1Click() {
  RunEffect(TEffect::DreamStudio);
}
void TFormMain::Grayscale1Click() {
  RunEffect(TEffect::Grayscale);
}
void TFormMain::Sketch1Click() {
  RunEffect(TEffect::Sketch);
}
void TFormMain::Printmaking1Click() {
  RunEffect(TEffect::Printmaking);
}
void TFormMain::Lomo1Click() {
  RunEffect(TEffect::Lomo);
}
void TFormMain::Lomoplus1Click() {
  RunEffect(TEffect::LomoPlus);
}
void TFormMain::texture1Click() {
  RunEffect(TEffect::Texture);
}

// RunEffect comes here for records whose window is Level; the window's Open receives the effect
// code.
void TFormMain::LevelEffects(TEffect Code) {
  TFormLevel::Open(Code);
}

// ---- Text, recovery wand, comparison and frame windows ----

void TFormMain::BtnTextClick() {
  TFormText::Open();
}
// The menu item and the toolbar button open the same window; the comparison commands below also
// share one window.
void TFormMain::RecoveryWandClick() {
  TFormRecoverywand::Open();
}
void TFormMain::BtnBangClick() {
  TFormRecoverywand::Open();
}
void TFormMain::btnDuibiClick() {
  TFormComparation::Open();
}
void TFormMain::Comparationwindow1Click() {
  TFormComparation::Open();
}
// The frame pop-up's items call these menu launchers rather than opening the windows themselves.
void TFormMain::NormalFrameClick() {
  TFormFrameNormal::Open();
}
void TFormMain::TransperantFrameClick() {
  TFormFrameTranparent::Open();
}
void TFormMain::AdornmentFrameClick() {
  TFormFrameAdornment::Open();
}
