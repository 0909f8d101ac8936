/*
 * Draws decorative frames on the picture by colouring it through a mask, chosen from three pages
 * of thumbnails with a colour box, OK and Cancel. Opening copies the display into BackupBmp, shows
 * page 1 and previews its item 1. Each thumbnail click or colour change rebuilds ViewBmp from that
 * copy through the chosen mask, which is cached by page and item. OK applies the last previewed
 * page, item and colour to FullBmp, reading the mask again. Closing drops the thumbnails, the
 * cached mask and the preview record.
 */
#include "app/tools/UnitFrameAdornment.h"

#include <QEvent>
#include <QMouseEvent>

#include "app/Unit1.h"
#include "app/tools/FrameThumbs.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "imaging/UnitSpecialEffect.h"
#include "platform/SysUtils.h"

TFormFrameAdornment* FormFrameAdornment = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->move(x, y);
  return l;
}

// Reads adornment Item's mask of Page.
void LoadMask(const std::string& Page, const std::string& Item, TBitmap& Mask) {
  // The mask file is Item with the .ssl extension inside the page's folder, for example item 3 of
  // page 2 is read from source/frame/adornment/2/3.ssl.
  FormMain->SSLtoBMP(TFormFrameAdornment::PageFolder(Page) + Item + ".ssl", Mask);
}

}  // namespace

TFormFrameAdornment::TFormFrameAdornment() {
  setObjectName("FormFrameAdornment");
  setWindowTitle("Adornment frame");
  // 445 x 430 with its title bar and borders.
  setFixedSize(437, 396);
  // This call fills Img, so it must come before the loop below that connects the twelve
  // thumbnails.
  FlatPanel1 = MakeThumbPanel(this, Img);
  Label4 = MakeLabel(this, "Label4", "Color", 16, 348);
  ComboboxColor = new TFlatColorComboBox(this);
  ComboboxColor->setObjectName("ComboboxColor");
  ComboboxColor->setGeometry(48, 344, 81, 20);
  ComboboxColor->SetShowNames(true);
  ComboboxColor->SetValue(clWhite);
  LabelPrevious = MakeLabel(this, "LabelPrevious", "Page", 136, 348);
  Label1 = MakeLabel(this, "Label1", "1", 178, 348);
  Label2 = MakeLabel(this, "Label2", "2", 198, 348);
  Label3 = MakeLabel(this, "Label3", "3", 218, 348);
  for (QLabel* l : {Label1, Label2, Label3}) {
    l->setCursor(Qt::PointingHandCursor);
    // Clicks on the page numbers are caught in eventFilter, because a QLabel has no click signal
    // of its own.
    l->installEventFilter(this);
  }
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 243, 344);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 336, 344);
  // Entry k is the handler of Img[k], so thumbnail k shows item k+1.
  static constexpr void (TFormFrameAdornment::*clicks[])() = {
      &TFormFrameAdornment::Img1Click,  &TFormFrameAdornment::Img2Click,
      &TFormFrameAdornment::Img3Click,  &TFormFrameAdornment::Img4Click,
      &TFormFrameAdornment::Img5Click,  &TFormFrameAdornment::Img6Click,
      &TFormFrameAdornment::Img7Click,  &TFormFrameAdornment::Img8Click,
      &TFormFrameAdornment::Img9Click,  &TFormFrameAdornment::Img10Click,
      &TFormFrameAdornment::Img11Click, &TFormFrameAdornment::Img12Click};
  for (int k = 0; k < 12; ++k) connect(Img[k], &TImage::onClick, this, clicks[k]);
  connect(ComboboxColor, &TFlatComboBox::onChange, this, &TFormFrameAdornment::ComboboxColorChange);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormFrameAdornment::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormFrameAdornment::QorvShadowButton3Click);
}

bool TFormFrameAdornment::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const std::pair<QLabel*, void (TFormFrameAdornment::*)()> links[] = {
        {Label1, &TFormFrameAdornment::Label1Click},
        {Label2, &TFormFrameAdornment::Label2Click},
        {Label3, &TFormFrameAdornment::Label3Click}};
    for (const auto& [label, click] : links)
      if (watched == label) {
        (this->*click)();
        // The release is consumed here, so the label's base handling never sees it.
        return true;
      }
  }
  return TToolForm::eventFilter(watched, event);
}

std::string TFormFrameAdornment::PageFolder(const std::string& Page) {
  return "source/frame/adornment/" + Page + "/";
}

void TFormFrameAdornment::Adornment(TBitmap& Bmp, const std::string& Page, const std::string& Item,
                                    TColor Color) {
  TBitmap mask;
  LoadMask(Page, Item, mask);
  UnitSpecialEffect::ColorThroughMask(Bmp, mask, Color);
}

void TFormFrameAdornment::Label1Click() {
  Guarded([&] { PageNumberClick(Label1); });
}
void TFormFrameAdornment::Label2Click() {
  Guarded([&] { PageNumberClick(Label2); });
}
void TFormFrameAdornment::Label3Click() {
  Guarded([&] { PageNumberClick(Label3); });
}

void TFormFrameAdornment::PageNumberClick(QLabel* PageLabel) {
  for (QLabel* l : {Label1, Label2, Label3}) {
    QFont f = l->font();
    f.setBold(true);
    // Every number is bold, but only the other pages are underlined like links.
    f.setUnderline(l != PageLabel);
    l->setFont(f);
    // Links blue, the page shown dark red.
    l->setStyleSheet(l == PageLabel ? "color: #800000" : "color: #0000FF");
  }
  AdornmentPage = PageLabel->text().toStdString();
  for (int k = 0; k < 12; ++k) {
    const std::string path =
        FindResourceFile(AppFolder(), PageFolder(AdornmentPage) + std::to_string(k + 1) + ".jpg");
    if (FileExists(path)) {
      Img[k]->LoadFromFile(path);
      Img[k]->show();
    } else {
      Img[k]->hide();
    }
    // Lets each thumbnail appear as soon as it is loaded rather than all at once at the end.
    ProcessMessages();
  }
}

bool TFormFrameAdornment::Preview(const std::string& Page, const std::string& Item) {
  // Stays false unless the guarded body runs to its end, so a failed mask load or preview reports
  // false to the opener.
  bool shown = false;
  Guarded([&] {
    FormMain->BusyOn();
    const std::string key = Page + "/" + Item;
    // The mask is reloaded only for a new page and item, so a colour change on the same item
    // reuses it.
    if (key != maskKey_) {
      TBitmap mask;
      LoadMask(Page, Item, mask);
      mask_.Swap(mask);
      maskKey_ = key;
    }
    // The preview always starts from BackupBmp, so successive previews replace one another instead
    // of piling up.
    PreviewOnCopy(BackupBmp, ViewBmp, [&](TBitmap& b) {
      UnitSpecialEffect::ColorThroughMask(b, mask_, ComboboxColor->Value());
      return true;
    });
    AdornmentItem = Item;
    // Records the page the preview came from. Both the colour change and OK use this page, not the
    // page shown when they run.
    previewPage_ = Page;
    ShowPreview(ViewBmp);
    FormMain->BusyOff();
    shown = true;
  });
  return shown;
}

bool TFormFrameAdornment::ImgClick(const std::string& N) {
  return Preview(AdornmentPage, N);
}

void TFormFrameAdornment::ComboboxColorChange() {
  // The adornment of the last preview again, in the new colour, from the unchanged picture:
  // its own page, whichever page is shown now.
  if (opening_ || !isVisible() || previewPage_.empty()) return;
  Preview(previewPage_, AdornmentItem);
}

void TFormFrameAdornment::Open() {
  if (!ImageLoaded) return;
  if (!FormFrameAdornment) FormFrameAdornment = new TFormFrameAdornment;
  TFormFrameAdornment* f = FormFrameAdornment;
  f->Opening([f] {
    BackupBmp.Assign(ViewBmp);
    // SetValue may fire the colour box's change handler, and opening_ stops it from previewing
    // before a page is chosen.
    f->opening_ = true;
    f->ComboboxColor->SetValue(clWhite);
    f->opening_ = false;
    f->PageNumberClick(f->Label1);
    return f->ImgClick("1");  // false: reported, and the display shows the working picture
  });
}

void TFormFrameAdornment::Img1Click() {
  ImgClick("1");
}
void TFormFrameAdornment::Img2Click() {
  ImgClick("2");
}
void TFormFrameAdornment::Img3Click() {
  ImgClick("3");
}
void TFormFrameAdornment::Img4Click() {
  ImgClick("4");
}
void TFormFrameAdornment::Img5Click() {
  ImgClick("5");
}
void TFormFrameAdornment::Img6Click() {
  ImgClick("6");
}
void TFormFrameAdornment::Img7Click() {
  ImgClick("7");
}
void TFormFrameAdornment::Img8Click() {
  ImgClick("8");
}
void TFormFrameAdornment::Img9Click() {
  ImgClick("9");
}
void TFormFrameAdornment::Img10Click() {
  ImgClick("10");
}
void TFormFrameAdornment::Img11Click() {
  ImgClick("11");
}
void TFormFrameAdornment::Img12Click() {
  ImgClick("12");
}

void TFormFrameAdornment::FormShow() {
  TToolForm::FormShow();
}

void TFormFrameAdornment::FormClose() {
  TToolForm::FormClose();
  for (TImage* i : Img) i->Drop();
  // After the preview page is cleared, a colour change does nothing until a new preview is made.
  mask_.SetSize(0, 0);
  maskKey_.clear();
  previewPage_.clear();
}

void TFormFrameAdornment::QorvShadowButton2Click() {
  // OK uses the last previewed page and item with the colour shown now. The mask is read again for
  // the full picture rather than taken from the preview cache.
  const std::string page = previewPage_, item = AdornmentItem;
  const TColor color = ComboboxColor->Value();
  ApplyToFullBmp([&] {
    TBitmap result(FullBmp);
    Adornment(result, page, item, color);
    FullBmp.Swap(result);
  });
}

void TFormFrameAdornment::QorvShadowButton3Click() {
  Close();
}
