#include "app/batch/BatchForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "app/Unit1.h"
#include "controls/GradProgress.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/TFlatSpeedButtonUnit.h"
#include "platform/BitmapFile.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace {

// A small folder drawn for the browse button. Its outline is black and unsmoothed: a disabled
// speed button keeps exactly the black pixels of its glyph, embossed, so any other outline would
// leave the disabled button blank.
TBitmap FolderGlyph() {
  return PaintBitmap(16, 16, [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, 16, 16, QColor(0xE1, 0xEA, 0xEB));
    p.setPen(Qt::black);
    p.setBrush(QColor(0xF0, 0xC8, 0x50));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
  });
}

// The bar's own percentage is white, unreadable on the light, empty part of the bar: this bar
// writes it itself, white over the coloured part and dark over the empty part, so each piece of
// the text stands on a background it shows against.
class TBatchProgress : public TGradProgress {
 public:
  using TGradProgress::TGradProgress;

 protected:
  void paintEvent(QPaintEvent* event) override {
    TGradProgress::paintEvent(event);
    QPainter p(this);
    QFont font = p.font();
    font.setPixelSize(std::max(1, std::abs(Font().Height)));
    p.setFont(font);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int bar = std::clamp(BarLength(), 0, width());
    const QString text = PercentText();
    p.setClipRect(QRect(0, 0, bar, height()));
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.setClipRect(QRect(bar, 0, width() - bar, height()));
    p.setPen(QColor(0x20, 0x28, 0x30));
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
};

// The button's face washed out towards white, as a disabled control is drawn, so OK looks
// unavailable while a run goes on. White stays white: it is the face's transparent background.
void SetDisabledFace(TQorvShadowButton* Button) {
  const auto* face = dynamic_cast<const TBitmapImage*>(Button->Picture().Graphic());
  if (!face || face->Bitmap().Empty()) return;
  TBitmap grey;
  grey.Assign(face->Bitmap());
  for (int y = 0; y < grey.Height(); ++y) {
    uint8_t* p = grey.ScanLine(y);
    for (int x = 0; x < grey.Width(); ++x, p += 3) {
      const int luma = (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(255 - (255 - luma) * 2 / 5);
    }
  }
  std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic("bmp");
  graphic->Assign(grey);
  Button->SetPictureDisabled(std::move(graphic));
}

}  // namespace

TBatchForm::TBatchForm(const char* Name, const char* Caption, int Width, int Height,
                       bool FileOptions, int OptionsTop, const char* ReplaceCaption) {
  setObjectName(Name);
  setWindowTitle(Caption);
  setFixedSize(Width, Height);
  if (FileOptions) {
    GroupFileOptions =
        MakeGroup(this, "GroupFileOptions", "File options", 10, OptionsTop, Width - 20, 86);
    CheckReplace =
        MakeRadioButton(GroupFileOptions, "CheckReplace", ReplaceCaption, 12, 18, Width - 50);
    CheckNewfolder = MakeRadioButton(GroupFileOptions, "CheckNewfolder",
                                     "Place new files in folder:", 12, 38, Width - 50);
    EditFolder = new TFlatEdit(GroupFileOptions);
    EditFolder->setObjectName("EditFolder");
    EditFolder->setGeometry(28, 58, Width - 96, 19);
    BtnFolder = new TFlatSpeedButton(GroupFileOptions);
    BtnFolder->setObjectName("BtnFolder");
    BtnFolder->setToolTip("Size");
    BtnFolder->SetGlyph(FolderGlyph());
    BtnFolder->setGeometry(Width - 62, 56, 23, 22);
    CheckReplace->SetChecked(true);
    EditFolder->setEnabled(false);
    BtnFolder->setEnabled(false);
    connect(CheckNewfolder, &TFlatRadioButton::onClick, this, &TBatchForm::CheckNewfolderClick);
    connect(CheckReplace, &TFlatRadioButton::onClick, this, &TBatchForm::CheckReplaceClick);
    connect(BtnFolder, &TFlatSpeedButton::onClick, this, &TBatchForm::BtnFolderClick);
  }
  BtnOK = MakeFaceButton(this, "BtnOK", "OK", Width - 180, Height - 50);
  BtnCancel = MakeFaceButton(this, "BtnCancel", "Cancel", Width - 92, Height - 50);
  connect(BtnOK, &TQorvShadowButton::onClick, this, [this] {
    if (running_) return;
    try {
      BtnOKClick();
    } catch (const std::exception& e) {
      // Only running out of memory gets here: the window comes back usable, and every file
      // is whole (each is written apart and checked before its source goes).
      running_ = false;
      SetInputsEnabled(true);
      Progress1->hide();
      ShowError(e.what());
    }
  });
  connect(BtnCancel, &TQorvShadowButton::onClick, this, &TBatchForm::BtnCancelClick);
  SetDisabledFace(BtnOK);
  Progress1 = new TBatchProgress(this);
  Progress1->setObjectName("Progress1");
  Progress1->setGeometry(0, Height - 16, Width, 16);
  Progress1->SetStartColor(clBlue);
  Progress1->SetEndColor(clRed);
  Progress1->SetMaxValue(100);
  Progress1->SetBackColor(clBtnFace);
  Progress1->SetBevelStyle(TBevelStyleExt::bsLowered);
  Progress1->SetStyle(TStyle::gsHorizontal);
  Progress1->SetShowPercent(false);  // written by the bar itself, readable on both parts
  Progress1->SetStep(1);
  Progress1->hide();
}

std::string TBatchForm::FirstFolder() const {
  if (Files.empty()) return {};
  std::string folder = ExtractFilePath(Files.front());
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void TBatchForm::FormShow() {
  if (FormMain) {
    // Centred over the picture area.
    move(FormMain->x() + (FormMain->PanelBig()->width() - width()) / 2,
         FormMain->y() + (FormMain->PanelBig()->height() - height()) / 2);
    KeepOnScreen(this);
    FormMain->setEnabled(false);
  }
  if (EditFolder) EditFolder->setText(QString::fromStdString(FirstFolder()));
  Progress1->hide();
}

void TBatchForm::FormClose() {
  if (FormMain) FormMain->setEnabled(true);
}

void TBatchForm::closeEvent(QCloseEvent* event) {
  // The close box during a run is a Cancel: the run stops after the current file.
  if (running_) {
    stopRequested_ = true;
    event->ignore();
    return;
  }
  TToolForm::closeEvent(event);
}

void TBatchForm::CheckNewfolderClick() {
  const bool on = CheckNewfolder->Checked();
  EditFolder->setEnabled(on);
  BtnFolder->setEnabled(on);
}

void TBatchForm::CheckReplaceClick() {
  CheckNewfolderClick();
  EditFolder->setText(QString::fromStdString(FirstFolder()));
}

void TBatchForm::BtnFolderClick() {
  std::string dir;
  if (TFormMain::MySelectDirectory(this, "Browse for Output Folder", dir, ""))
    EditFolder->setText(QString::fromStdString(dir));
}

void TBatchForm::BtnCancelClick() {
  if (running_)
    stopRequested_ = true;
  else
    Close();
}

void TBatchForm::SetInputsEnabled(bool Enabled) {
  if (!Enabled) {
    disabled_.clear();
    for (QObject* child : children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w == BtnCancel || w == Progress1 || !w->isEnabled()) continue;
      w->setEnabled(false);
      disabled_.push_back(w);
    }
  } else {
    for (QWidget* w : disabled_) w->setEnabled(true);
    disabled_.clear();
  }
}

void TBatchForm::BeginRun(int Count) {
  running_ = true;
  stopRequested_ = false;
  SetInputsEnabled(false);
  Progress1->SetPosition(0);
  Progress1->SetMaxValue(std::max(Count, 1));
  Progress1->show();
}

bool TBatchForm::KeepGoing() {
  // Every input of the window but Cancel is disabled and the main window is disabled while a
  // batch window is open, so letting user input through here can only reach Cancel (or the
  // close box, which stops the run too).
  QApplication::processEvents(QEventLoop::AllEvents);
  return !stopRequested_;
}

void TBatchForm::EndRun(std::vector<TBatchItem>& Items, const std::string& DoneText,
                        const std::string& Caption, const std::string& OpenFolder) {
  Progress1->hide();
  SetInputsEnabled(true);
  running_ = false;
  const bool stopped = stopRequested_;
  stopRequested_ = false;
  // The open document's file renamed or replaced by a new one: the document follows it, so a
  // later Save writes to a file that exists.
  // Once only: in a permutation another file now carries the document's old name.
  if (ImageLoaded && !CurrentFile.empty())
    for (const TBatchItem& item : Items)
      if (item.SourceGone && SamePath(item.Source, CurrentFile)) {
        CurrentFile = item.Target;
        if (FormMain)
          FormMain->StatusPanel(0)->setText(QString::fromStdString(ExtractFileName(CurrentFile)));
        break;
      }
  bool leftOut = false;
  for (const TBatchItem& item : Items) leftOut = leftOut || !item.Done || !item.Note.empty();
  Services().MessageBox(BatchReport(Items, DoneText, stopped), Caption,
                        leftOut ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation);
  if (stopped) return;
  Close();
  if (BatchDoneCount(Items) > 0) Services().ShellAction("open", OpenFolder);
}

void TBatchForm::RunItems(std::vector<TBatchItem>& Items,
                          const std::function<void(TBatchItem&)>& Each, const std::string& DoneText,
                          const std::string& Caption, const std::string& OpenFolder) {
  BeginRun(static_cast<int>(Items.size()));
  for (TBatchItem& item : Items) {
    if (stopRequested_) break;
    Progress1->Stepit();
    if (item.Error.empty()) {
      try {
        Each(item);
      } catch (const std::exception& e) {
        item.Error = e.what();
      }
    }
    if (!KeepGoing()) break;
  }
  EndRun(Items, DoneText, Caption, OpenFolder);
}

void TBatchForm::RunPictureTool(const std::string& NewExt, const TPictureWork& Work,
                                const std::string& DoneText, const std::string& Caption,
                                const TPictureLoad& Load) {
  const bool replace = CheckReplace->Checked();
  const std::string folder = EditFolder->text().toStdString();
  std::vector<TBatchItem> items;
  try {
    items = PlanPictureBatch(Files, replace, folder, NewExt);
    if (!replace) PrepareOutputFolder(Trim(folder));
  } catch (const std::exception& e) {
    Services().MessageBox(e.what(), "Failed", TMsgDlgType::mtError);
    return;
  }
  RunItems(
      items, [&](TBatchItem& item) { RunPictureItem(item, Work, Load); }, DoneText, Caption,
      replace ? FirstFolder() : Trim(folder));
}

void ShowBatchWindow(TOpenDialogParams Params, TBatchForm*& Form,
                     const std::function<TBatchForm*()>& Make) {
  Params.Title = "Select batch images";
  Params.FileName.clear();
  Params.MultiSelect = true;
  std::vector<std::string> files;
  if (!Services().OpenFiles(Params, files) || files.empty()) return;
  ProcessMessages();
  if (!Form) Form = Make();
  Form->Files = files;
  Form->Show();
}
