/*
 * Builds the batch resize window, keeps its fields and lists enabled to match the chosen mode and
 * clamps typed values into range. NewSize turns a picture's size and the window's choices into a
 * target size; on OK the loader passed to RunPictureTool reads each picture, asks NewSize for its
 * target and resamples to it.
 */
#include "app/batch/UnitBathchResize.h"

#include <algorithm>
#include <filesystem>

#include "app/PictureFiles.h"
#include "app/PictureSize.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/Services.h"

TFormbatchResize* FormbatchResize = nullptr;

namespace {

// A spin field 80 x 21 at Left, Top whose range runs from 1 to Max, starting at Value.
TFlatSpinEditInteger* MakeSpin(QWidget* Parent, const char* Name, int Left, int Top, int Max,
                               int Value) {
  auto* e = new TFlatSpinEditInteger(Parent);
  e->setObjectName(Name);
  e->setGeometry(Left, Top, 80, 21);
  e->SetMinValue(1);
  e->SetMaxValue(Max);
  e->SetValue(Value);
  return e;
}

// Digits, Backspace and Enter go through; every other character is dropped.
void DigitsOnly(QChar& Key) {
  if (!Key.isDigit() && Key != QChar('\b') && Key != QChar('\r')) Key = QChar();
}

// A value typed beyond the range is brought back into it; an empty field stays empty.
void ClampEdit(TFlatSpinEditInteger* Edit, int Max) {
  const QString text = Edit->text();
  // An empty field is left alone so the user can clear it while typing; OK refuses it.
  if (text.isEmpty()) return;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  // Out of range goes to the nearer end: with Max 10000, 20000 becomes 10000 and 0 becomes 1; text
  // that does not parse, such as a number beyond 64 bits, also becomes Max.
  if (!ok || v < 1 || v > Max) Edit->SetValue(!ok || v > Max ? Max : 1);
}

}  // namespace

TFormbatchResize::TFormbatchResize()
    : TBatchForm("FormbatchResize", "Batch Resize", 380, 292, true, 124,
                 "Remove/replace original files") {
  GroupNewSize = MakeGroup(this, "GroupNewSize", "New size", 10, 8, 360, 108);
  CheckPercentage =
      MakeRadioButton(GroupNewSize, "CheckPercentage", "Percentage of original", 12, 20, 160);
  EditPercentage = MakeSpin(GroupNewSize, "EditPercentage", 190, 18, 10000, 50);
  CheckPixels = MakeRadioButton(GroupNewSize, "CheckPixels", "Size in pixels", 12, 48, 160);
  EditSize = MakeSpin(GroupNewSize, "EditSize", 190, 46, 100000, 800);
  ComboBoxFit = MakeDropDownList(
      GroupNewSize, "ComboBoxFit",
      {"Fit within long sizes", "Fit within shor sizes", "Fit within width", "Fit within height"},
      30, 76, 150);
  comboBoxEnlargeOrReduce =
      MakeDropDownList(GroupNewSize, "comboBoxEnlargeOrReduce",
                       {"Enlarge or reduce", "Enlarge only", "Reduce only"}, 190, 76, 150);
  CheckPixels->SetChecked(true);
  EditPercentage->setEnabled(false);
  connect(CheckPercentage, &TFlatRadioButton::onClick, this,
          &TFormbatchResize::CheckPercentageClick);
  connect(CheckPixels, &TFlatRadioButton::onClick, this, &TFormbatchResize::CheckPixelsClick);
  connect(EditPercentage, &TCustomFlatEdit::onKeyPress, this,
          &TFormbatchResize::EditPercentageKeyPress);
  connect(EditSize, &TCustomFlatEdit::onKeyPress, this, &TFormbatchResize::EditSizeKeyPress);
  connect(EditPercentage, &TCustomFlatEdit::onChange, this,
          &TFormbatchResize::EditPercentageChange);
  connect(EditSize, &TCustomFlatEdit::onChange, this, &TFormbatchResize::EditSizeChange);
}

void TFormbatchResize::FormShow() {
  TBatchForm::FormShow();
  // A list with nothing chosen shows its first entry, the same default BtnOKClick falls back to.
  if (ComboBoxFit->currentIndex() < 0) ComboBoxFit->setCurrentIndex(0);
  if (comboBoxEnlargeOrReduce->currentIndex() < 0) comboBoxEnlargeOrReduce->setCurrentIndex(0);
}

void TFormbatchResize::CheckPercentageClick() {
  // Both radio buttons end up here, and the enabled state follows CheckPercentage alone.
  const bool percent = CheckPercentage->Checked();
  EditPercentage->setEnabled(percent);
  EditSize->setEnabled(!percent);
  ComboBoxFit->setEnabled(!percent);
  comboBoxEnlargeOrReduce->setEnabled(!percent);
}

void TFormbatchResize::CheckPixelsClick() {
  CheckPercentageClick();
}

void TFormbatchResize::EditPercentageKeyPress(QChar& Key) {
  DigitsOnly(Key);
}

void TFormbatchResize::EditSizeKeyPress(QChar& Key) {
  DigitsOnly(Key);
}

void TFormbatchResize::EditPercentageChange() {
  ClampEdit(EditPercentage, 10000);
}

void TFormbatchResize::EditSizeChange() {
  ClampEdit(EditSize, 100000);
}

TSize TFormbatchResize::NewSize(int W, int H, bool Percentage, int64_t Percent, int64_t Size,
                                int Fit, int Mode) {
  // Percent 50 on 4000 x 3000 gives 2000 x 1500; the 64-bit product keeps a large picture at a
  // large percentage from overflowing before the size check.
  if (Percentage) return CheckedPictureSize(int64_t(W) * Percent / 100, int64_t(H) * Percent / 100);
  // A square picture counts as landscape, so its long side is taken to be the width.
  const bool landscape = W >= H;
  bool alongWidth = true;
  switch (Fit) {
    case 0:
      alongWidth = landscape;
      break;
    case 1:
      alongWidth = !landscape;
      break;
    case 2:
      alongWidth = true;
      break;
    default:
      alongWidth = false;
      break;
  }
  const int64_t D = alongWidth ? W : H;
  const int64_t other = alongWidth ? H : W;
  // Mode 1 keeps a side already longer than Size, Mode 2 one already shorter: with D 4000 and Size
  // 800, Mode 1 gives 4000 and Mode 2 gives 800.
  const int64_t length = Mode == 1 ? std::max(D, Size) : Mode == 2 ? std::min(D, Size) : Size;
  // The other side in proportion: 4000 x 3000 fitted to 800 along the width gives 3000 * 800 /
  // 4000 = 600, so 800 x 600; a zero D divides by 1 instead.
  const int64_t scaled = other * length / std::max<int64_t>(D, 1);
  return alongWidth ? CheckedPictureSize(length, scaled) : CheckedPictureSize(scaled, length);
}

void TFormbatchResize::BtnOKClick() {
  const bool percentage = CheckPercentage->Checked();
  TFlatSpinEditInteger* edit = percentage ? EditPercentage : EditSize;
  // toLongLong returns 0 for text it cannot parse, so that is refused here too.
  if (edit->text().trimmed().isEmpty() || edit->text().toLongLong() < 1) {
    Services().MessageBox("Invalid value!", "Failed", TMsgDlgType::mtError);
    return;
  }
  const int64_t value = edit->text().toLongLong();
  // No selection (-1) counts as the first entry.
  const int fit = std::max(ComboBoxFit->currentIndex(), 0);
  const int mode = std::max(comboBoxEnlargeOrReduce->currentIndex(), 0);
  // The new size follows from the picture's size in its file; a JPEG is decoded only as large as
  // that needs (at 1/2, 1/4 or 1/8 of its size), then resampled to it. libjpeg's scaled inverse
  // DCT averages the pixels it drops, so the result comes closer to a high-quality resampling of
  // the whole picture than the bilinear resampling of the whole picture does, in less time.
  auto load = [=](const std::string& Source, TBitmap& Bmp) {
    TSize target{};
    bool read = false;
    std::error_code ec;
    // A file this road can't read goes to FileToBmp, whose refusal every tool words the same.
    if (std::filesystem::is_regular_file(Source, ec)) {
      try {
        TMemoryStream stream;
        stream.LoadFromFile(Source);
        const uint8_t* data = stream.Memory();
        const size_t size = static_cast<size_t>(stream.Size());
        if (PictureFileType(Source, data, size) == "jpg") {
          // DecodeJPEGReduced asks the callback for the target given the full size; target is kept
          // for the resampling below.
          DecodeJPEGReduced(data, size, Bmp, [&](int W, int H) {
            // The same value goes in as Percent and as Size, since NewSize reads only the one the
            // mode uses.
            target = NewSize(W, H, percentage, value, value, fit, mode);
            return target;
          });
          read = true;
        }
      } catch (const EJPEGError&) {
      } catch (const EFileError&) {
      }
    }
    if (!read) {
      FileToBmp(Source, Bmp);
      // Here Bmp has the picture's full size, so the target is computed from it.
      target = NewSize(Bmp.Width(), Bmp.Height(), percentage, value, value, fit, mode);
    }
    // Nothing to resample when the bitmap already has the target size, as at 100 percent.
    if (target.cx == Bmp.Width() && target.cy == Bmp.Height()) return;
    TBitmap resized(target.cx, target.cy);
    UnitPhotoFunction::ResizeBitmap(resized, Bmp);
    Bmp.Swap(resized);
  };
  // No per-picture operation is passed: the loader does all the resizing as it reads each file.
  RunPictureTool("", nullptr, " images resized!", "Resized Over", load);
}
