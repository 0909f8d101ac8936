/*
 * Batch date window: it gathers corner, size, colour and gradient choices, and on OK runs the
 * shared picture tool with a loader and a work step that share the date text. For each file the
 * loader reads the bytes once, decodes the picture from them and, in EXIF mode, replaces the text
 * with the photo's date found by ReadExifDate; the work step then stamps that text with StampText.
 * The loader therefore has to run before the work step for every file, and in custom mode the
 * typed text is used unchanged for all of them.
 */
#include "app/batch/UnitBathchDate.h"

#include <libexif/exif-data.h>

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/PictureFiles.h"
#include "controls/AACtrls.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/TFlatSpeedButtonUnit.h"
#include "imaging/AAFont.h"
#include "platform/Classes.h"
#include "platform/Services.h"

TFormbatchDate* FormbatchDate = nullptr;

namespace {

// "2021:07:14 10:20:30" -> 2021, 7, 14; a blank or zero date is none.
bool ParseExifDate(const char* text, TExifDate& Date) {
  int y = 0, m = 0, d = 0;
  // Reads up to four, two and two digits split by colons and ignores the time after them; blank or
  // spaces-only text matches fewer than three fields.
  if (std::sscanf(text, "%4d:%2d:%2d", &y, &m, &d) != 3) return false;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  Date = {y, m, d};
  return true;
}

}  // namespace

TFormbatchDate::TFormbatchDate()
    : TBatchForm("FormbatchDate", "Batch Date", 400, 378, true, 210,
                 "Remove/replace original  files") {
  GroupDate = MakeGroup(this, "GroupDate", "Date options", 10, 8, 380, 194);
  CheckExif = MakeRadioButton(GroupDate, "CheckExif", "Date in Exif (  when photos were taken )",
                              12, 18, 300);
  CheckCustom = MakeRadioButton(GroupDate, "CheckCustom", "Custom date", 12, 42, 110);
  EditDate = new TFlatEdit(GroupDate);
  EditDate->setObjectName("EditDate");
  EditDate->setGeometry(130, 41, 120, 19);
  BtnHelp = new TFlatSpeedButton(GroupDate);
  BtnHelp->setObjectName("BtnHelp");
  BtnHelp->setToolTip("Help");
  BtnHelp->SetCaption("?");
  BtnHelp->setGeometry(340, 15, 23, 22);
  LabelPosition =
      MakeToolLabel(GroupDate, "LabelPosition", "Place date text on position", 12, 74, 200);
  ComboBoxPosition =
      MakeDropDownList(GroupDate, "ComboBoxPosition",
                       {"Bottom right", "Bottom lefe", "Top right", "Top left"}, 220, 72, 120);
  LabelSize = MakeToolLabel(GroupDate, "LabelSize", "Date text font size", 12, 102, 200);
  ComboBoxSize =
      MakeDropDownList(GroupDate, "ComboBoxSize", {"Large", "Middle", "Small"}, 220, 100, 120);
  LabelColor = MakeToolLabel(GroupDate, "LabelColor", "Date text font color", 12, 130, 200);
  ColorComboBox1 = new TFlatColorComboBox(GroupDate);
  ColorComboBox1->setObjectName("ColorComboBox1");
  ColorComboBox1->setGeometry(220, 128, 120, 21);
  ColorComboBox1->SetValue(clBlack);
  CheckBoxGradient = new TFlatCheckBox(GroupDate);
  CheckBoxGradient->setObjectName("CheckBoxGradient");
  CheckBoxGradient->SetCaption("Gradient");
  CheckBoxGradient->setGeometry(12, 162, 100, 17);
  CheckBoxGradient->SetChecked(true);
  LabelColorA = new TColorSwatch(GroupDate, clRed);
  LabelColorA->setObjectName("LabelColorA");
  LabelColorA->setGeometry(220, 160, 20, 20);
  LabelColorB = new TColorSwatch(GroupDate, clLime);
  LabelColorB->setObjectName("LabelColorB");
  LabelColorB->setGeometry(248, 160, 20, 20);
  AALabel1 = new TAALabel(this);
  AALabel1->setObjectName("AALabel1");
  TFont font;
  font.Name = "Arial";
  font.Height = -43;
  font.Style = fsBold;
  AALabel1->SetFont(font);
  AALabel1->hide();
  // EXIF mode starts selected, so the date field stays disabled until Custom date is clicked.
  CheckExif->SetChecked(true);
  EditDate->setEnabled(false);
  connect(CheckExif, &TFlatRadioButton::onClick, this, &TFormbatchDate::CheckExifClick);
  connect(CheckCustom, &TFlatRadioButton::onClick, this, &TFormbatchDate::CheckCustomClick);
  connect(BtnHelp, &TFlatSpeedButton::onClick, this, &TFormbatchDate::BtnHelpClick);
  connect(LabelColorA, &TColorSwatch::Clicked, this, &TFormbatchDate::LabelColorAClick);
  connect(LabelColorB, &TColorSwatch::Clicked, this, &TFormbatchDate::LabelColorBClick);
}

void TFormbatchDate::FormShow() {
  TBatchForm::FormShow();
  // Only empty selections are filled, so a choice made earlier survives reopening; the defaults
  // are bottom right and middle size.
  if (ComboBoxPosition->currentIndex() < 0) ComboBoxPosition->setCurrentIndex(0);
  if (ComboBoxSize->currentIndex() < 0) ComboBoxSize->setCurrentIndex(1);
}

void TFormbatchDate::CheckExifClick() {
  EditDate->clear();
  EditDate->setEnabled(false);
}

void TFormbatchDate::CheckCustomClick() {
  // Prefilled with today's date in the system's short format; the text is stamped as typed and
  // never parsed, so any non-blank text is accepted.
  EditDate->setText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  EditDate->setEnabled(true);
}

void TFormbatchDate::BtnHelpClick() {
  Services().MessageBox(
      "The date is recorded in EXIF data into your digital photo file ( only jpeg (*.jpg) format "
      "file) when you takes the photo. Now you can print it onto your photo so that you know when "
      "the photo is taken.",
      "What is date in Exif", TMsgDlgType::mtInformation);
}

void TFormbatchDate::LabelColorAClick() {
  TColor c = LabelColorA->Color();
  if (Services().ChooseColor(c)) LabelColorA->SetColor(c);
}

void TFormbatchDate::LabelColorBClick() {
  TColor c = LabelColorB->Color();
  if (Services().ChooseColor(c)) LabelColorB->SetColor(c);
}

bool TFormbatchDate::ReadExifDate(const uint8_t* Bytes, size_t Size, TExifDate& Date) {
  // libexif takes the size as an unsigned int; a file larger than that has no date here.
  if (!Bytes || Size == 0 || Size > std::numeric_limits<unsigned int>::max()) return false;
  ExifData* data = exif_data_new_from_data(Bytes, static_cast<unsigned int>(Size));
  if (!data) return false;
  struct Where {
    ExifIfd ifd;
    ExifTag tag;
  } const places[] = {{EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL},
                      {EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED},
                      {EXIF_IFD_0, EXIF_TAG_DATE_TIME}};
  bool found = false;
  for (const Where& w : places) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[w.ifd], w.tag);
    // A date "YYYY:MM:DD" needs ten ASCII characters; shorter or non-ASCII entries are skipped and
    // the next place is tried.
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size < 10) continue;
    // At most 31 bytes go into a zeroed 32-byte buffer, so the text ends in a zero even when the
    // entry's data has none.
    char text[32] = {};
    std::copy_n(reinterpret_cast<const char*>(entry->data), std::min<unsigned>(entry->size, 31),
                text);
    if (ParseExifDate(text, Date)) {
      found = true;
      break;
    }
  }
  // Reached whether or not a date was found, so the EXIF data is released on both outcomes.
  exif_data_unref(data);
  return found;
}

std::string TFormbatchDate::ShortDateText(const TExifDate& Date) {
  return QLocale::system()
      .toString(QDate(Date.Year, Date.Month, Date.Day), QLocale::ShortFormat)
      .toStdString();
}

void TFormbatchDate::StampText(TBitmap& Bmp, const std::string& Text, const TFont& Font,
                               int Position, int SizeIndex, TColor Color, bool Gradient, TColor A,
                               TColor B) {
  static const int kSteps[3] = {20, 15, 10};
  const int H = Bmp.Height();
  TCanvas& canvas = Bmp.Canvas();
  canvas.Font = Font;
  // Integer division comes first: a picture 1000 high at middle size gives 1000*15/200 = 75, times
  // 0.6 = 45 points; the 64-bit product keeps large heights from overflowing, and an out-of-range
  // SizeIndex takes the nearest size.
  const double points = (int64_t(H) * kSteps[std::clamp(SizeIndex, 0, 2)] / 200) * 0.6;
  // Tiny pictures still get a 1-point font: height 10 at small size gives 10*10/200 = 0, raised to
  // 1.
  canvas.Font.SetSize(std::max(1, static_cast<int>(std::nearbyint(points))));
  // A clear brush means only the glyphs are drawn, not a box behind them.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font.Color = Color;
  TAAFontEx aa(&canvas);
  aa.Effect().Gradual().SetEnabled(Gradient);
  aa.Effect().Gradual().SetStartColor(A);
  aa.Effect().Gradual().SetEndColor(B);
  const int w = aa.TextWidth(Text);
  const int h = aa.TextHeight(Text);
  // A quarter of the text's height from the picture's edges.
  const int margin = std::max(1, h / 4);
  // Position 0 sets both flags and 3 neither; any value outside 0 to 3 also ends up top left.
  const bool right = Position == 0 || Position == 2;
  const bool bottom = Position == 0 || Position == 1;
  // E.g. width 800 and text 200 by 40: margin 10, so right-aligned x = 800 - 200 - 10 = 590, and
  // on a picture 600 high the bottom y = 600 - 40 - 10 = 550.
  const int x = right ? Bmp.Width() - w - margin : margin;
  const int y = bottom ? H - h - margin : margin;
  aa.TextOut(x, y, Text);
}

void TFormbatchDate::BtnOKClick() {
  const bool exif = CheckExif->Checked();
  const std::string custom = Trim(EditDate->text().toStdString());
  // Custom mode with blank text stops here, before RunPictureTool is called.
  if (!exif && custom.empty()) {
    Services().MessageBox("Invalid value!", "Failed", TMsgDlgType::mtError);
    return;
  }
  const TFont font = AALabel1->Font();
  // An unset selection reads as -1 and becomes the first entry.
  const int position = std::max(ComboBoxPosition->currentIndex(), 0);
  const int size = std::max(ComboBoxSize->currentIndex(), 0);
  const TColor color = ColorComboBox1->Value();
  const bool gradient = CheckBoxGradient->Checked();
  const TColor a = LabelColorA->Color(), b = LabelColorB->Color();
  // Each file is read once: the picture and its date come from the same bytes, so a file that
  // changes between two reads (or is swapped for something that is no file) can't stall the run
  // or give one picture another's date.
  std::string text = custom;
  const TPictureLoad load = [&](const std::string& Source, TBitmap& Bmp) {
    TMemoryStream bytes;
    bytes.LoadFromFile(Source);
    BytesToBmp(Source, bytes, Bmp);
    if (!exif) return;
    TExifDate date;
    // A photo without a readable date throws, so that file fails with this reason instead of being
    // stamped with the previous file's date.
    if (!ReadExifDate(bytes.Memory(), static_cast<size_t>(bytes.Size()), date))
      throw Exception("the photo has no date in its EXIF data");
    text = ShortDateText(date);
  };
  RunPictureTool(
      "",
      [&](TBitmap& Bmp, const std::string&) {
        StampText(Bmp, text, font, position, size, color, gradient, a, b);
      },
      " images dated!", "Dated Over", load);
}
