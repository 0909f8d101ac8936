#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <new>

#include "app/ImagePanels.h"
#include "app/ToolbarGlyphs.h"
#include "controls/HistoryFiles.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Animate.h"
#include "platform/BitmapFile.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

// ---- The document objects ----

TFormMain* FormMain = nullptr;
TBitmap FullBmp;
TBitmap ViewBmp;
TBitmap BackupBmp;
TBitmap EffectBmp;
TBitmap AltBackupBmp;
TBitmap ScratchBmp;
TBitmap ThumbSourceBmp;
TBitmap ArtPreviewBmps[14];
TUndoRing UndoRing;
std::vector<std::string> GeometryLog;
bool ImageShown = false;
bool ImageLoaded = false;
bool DialogApplied = false;
bool DialogFlag = false;
bool DialogFlag2 = false;
std::string CurrentFile;
int EffectCode = 0;
int DefaultLevel = 0;
bool SliderBlends = false;
int EffectParam = 0;
int EffectParam2 = 0;
std::string AdornmentItem;
std::string AdornmentPage;
int EffectPanelCategory = 1;
bool ArtPreviewsStale = true;
int EffectPanelRows = 7;
double ScrollRatio = 0;
bool ThumbDragging = false;
int ThumbDragStartY = 0;
bool FirstShow = true;

namespace {

const char* const kOpenFilter =
    "All (*.jpg;*.bmp;*.gif;*.png)|*.jpg;*.bmp;*.gif;*.png|JPEG  (*.jpg)|*.jpg|Bitmap "
    "(*.bmp)|*.bmp|GIF (*.gif)|*.gif|PNG  (*.png)|*.png";
const char* const kSaveFilter =
    "JPEG  (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|PNG  (*.png)|*.png|GIF (*.gif)|*.gif";
// Save as: the extension of each filter index, from 1.
const char* const kSaveExtensions[] = {".jpg", ".bmp", ".png", ".gif"};

// Keeps the filter index of the save dialog between uses, as a dialog object would.
int g_saveFilterIndex = 1;

// The name's type for saving: its last three letters in lower case (".jpeg" counts as JPEG).
std::string SaveTypeOf(const std::string& fileName) {
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".jpeg") return "jpg";
  const std::string name = LowerCase(ExtractFileName(fileName));
  return name.size() >= 3 ? name.substr(name.size() - 3) : name;
}

std::string LastFourLower(const std::string& name) {
  return LowerCase(name.size() >= 4 ? name.substr(name.size() - 4) : name);
}

}  // namespace

void ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

void FileToBmp(const std::string& fileName, TBitmap& Bmp) {
  TBitmap decoded;
  LoadPictureFile(fileName, decoded);
  if (decoded.Empty())
    throw Exception("\"" + ExtractFileName(fileName) + "\" holds an empty picture.");
  Bmp.Swap(decoded);
}

void SaveImage(const TBitmap& Bmp, const std::string& fileName) {
  const std::string type = SaveTypeOf(fileName);
  if (type != "bmp" && type != "jpg" && type != "png" && type != "gif")
    throw Exception("\"" + ExtractFileName(fileName) +
                    "\" has no picture ending (.jpg, .bmp, .png or .gif), so it can't be saved.");
  SavePictureFile(Bmp, fileName, type);
}

// ---- TFormMain ----

TFormMain::TFormMain() {
  FormMain = this;
  setObjectName("FormMain");
  FormCreate();
}

TFormMain::~TFormMain() {
  if (!closed_) FormClose();
  if (FormMain == this) FormMain = nullptr;
}

QAction* TFormMain::AddItem(QMenu* menu, const char* name, const char* caption,
                            const char* shortcut, void (TFormMain::*handler)()) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  if (handler)
    connect(a, &QAction::triggered, this, [this, handler] { Guard([&] { (this->*handler)(); }); });
  return a;
}

void TFormMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");

  QMenu* file = bar->addMenu("File");
  file->setObjectName("File1");
  AddItem(file, "Open1", "Open", "Ctrl+O", &TFormMain::Open1Click);
  recentMenu_ = file->addMenu("Recent files");
  recentMenu_->setObjectName("Recentfil1");
  file->addSeparator();
  AddItem(file, "Save1", "Save", "Ctrl+S", &TFormMain::Save1Click);
  AddItem(file, "Saveas1", "Save as", nullptr, &TFormMain::Saveas1Click);
  file->addSeparator();
  AddItem(file, "Print1", "Print", "Ctrl+P");
  file->addSeparator();
  AddItem(file, "Reload1", "Restore", "Ctrl+R");
  AddItem(file, "Close1", "Close", "Ctrl+W", &TFormMain::Close1Click);
  file->addSeparator();
  AddItem(file, "Exit1", "Exit", "Ctrl+Q", &TFormMain::Exit1Click);

  QMenu* edit = bar->addMenu("Edit");
  edit->setObjectName("Edit1");
  AddItem(edit, "Undo1", "Undo       ", "Ctrl+Z", &TFormMain::UndoClick);
  AddItem(edit, "Redo1", "Redo", "Ctrl+Y", &TFormMain::RedoClick);
  edit->addSeparator();
  AddItem(edit, "Copyto1", "Copy to");
  AddItem(edit, "Moveto1", "Move to");
  AddItem(edit, "Delete1", "Delete");

  QMenu* image = bar->addMenu("Image");
  image->setObjectName("Image1");
  AddItem(image, "Resize1", "Size", "Ctrl+H");
  AddItem(image, "Rotate90CW1", "Rotate 90 CW");
  AddItem(image, "Rotate90CCW1", "Rotate 90 CCW");
  AddItem(image, "Rotate1801", "Rotate 180");
  AddItem(image, "Rotatefree1", "Rotate free");
  AddItem(image, "FlipHorizental1", "Flip horizontal");
  AddItem(image, "Flipvertical1", "Flip vertical");
  AddItem(image, "Crop1", "Crop");
  struct Ratio {
    const char* caption;
    const char* crop;
    const char* extend;
  };
  static const Ratio ratios[] = {
      {"Ratio 4:3", "Crop43", "Extend43"},      {"Ratio 3:2", "Crop32", "Extend32"},
      {"Ratio 16:9", "Crop169", "Extend169"},   {"1R photo ratio", "Crop1R", "Extend1R"},
      {"2R photo ratio", "Crop2R", "Extend2R"}, {"3R photo ratio", "Crop3R", "Extend3R"},
      {"4R photo ratio", "Crop4R", "Extend4R"}, {"5R photo ratio", "Crop5R", "Extend5R"},
      {"6R photo ratio", "Crop6R", "Extend6R"}, {"8R photo ratio", "Crop8R", "Extend8R"},
  };
  QMenu* autoCrop = image->addMenu("Auto crop");
  autoCrop->setObjectName("Autocrop1");
  QMenu* autoExtend = image->addMenu("Auto extend sides");
  autoExtend->setObjectName("Autoextendsides1");
  for (int i = 0; i < 10; ++i) {
    AddItem(autoCrop, ratios[i].crop, ratios[i].caption);
    AddItem(autoExtend, ratios[i].extend, ratios[i].caption);
    if (i == 2) {
      autoCrop->addSeparator();
      autoExtend->addSeparator();
    }
  }

  QMenu* adjust = bar->addMenu("Adjust");
  adjust->setObjectName("Adjust1");
  AddItem(adjust, "Autoadjust1", "Auto adjust");
  AddItem(adjust, "LightnessDarkness1", "Lightness/Darkness");
  AddItem(adjust, "BrightnessContrast1", "Brightness / Contrast");
  AddItem(adjust, "HueSaturation1", "Hue / Saturation");
  AddItem(adjust, "Colorbalance1", "Color balance");

  QMenu* effects = bar->addMenu("Effects");
  effects->setObjectName("Effects1");
  QMenu* color = effects->addMenu("Color effects");
  color->setObjectName("Coloreffects1");
  AddItem(color, "Colorfilter1", "Color filter");
  AddItem(color, "NegativeReversalFilm1", "Negative reversal film");
  AddItem(color, "Olive", "Olive");
  AddItem(color, "Duotone1", "Duotone");
  AddItem(color, "Coldgradient1", "Cold gradient");
  AddItem(color, "Ghostgreen1", "Ghost green");
  AddItem(color, "Negative1", "Negative");
  AddItem(color, "Grayscale1", "Grayscale");
  AddItem(color, "tranishcolors1", "Tranish color");
  AddItem(color, "Revivecolors1", "Revive color");
  QMenu* art = effects->addMenu("Art effects");
  art->setObjectName("Arteffects1");
  AddItem(art, "Studio1", "Dream studio");
  AddItem(art, "Softlight1", "Soft light");
  AddItem(art, "Artblur1", "Art blur");
  AddItem(art, "Crystal1", "Crystal");
  AddItem(art, "Sketch1", "Sketch");
  AddItem(art, "Colorpencil1", "Color pencil");
  AddItem(art, "Printmaking1", "Printmaking");
  AddItem(art, "NotePaper1", "Notepaper");
  AddItem(art, "Poster1", "Poster");
  AddItem(art, "Emboss1", "Emboss");
  AddItem(art, "Lomo1", "Lomo");
  AddItem(art, "Lomoplus1", "Lomo plus");
  AddItem(art, "texture1", "Texture");
  AddItem(art, "Addnoise2", "Add noise");
  QMenu* deform = effects->addMenu("Deform effect");
  deform->setObjectName("Deformeffect1");
  QMenu* mirror = deform->addMenu("Mirror");
  mirror->setObjectName("Mirror1");
  AddItem(mirror, "Mirrorright2", "Mirror right");
  AddItem(mirror, "Mirrorleft1", "Mirror left");
  AddItem(mirror, "Mirrordown1", "Mirror down");
  AddItem(mirror, "Mirrorup1", "Mirror up");
  QMenu* merge = deform->addMenu("Merge");
  merge->setObjectName("Merge1");
  AddItem(merge, "Merge11", "Merge 1");
  AddItem(merge, "Merge21", "Merge 2");
  AddItem(merge, "Merge31", "Merge 3");
  AddItem(deform, "layout1", "Layout");
  AddItem(effects, "RecoveryWand", "Magic Recovery");
  QMenu* frame = effects->addMenu("Frame");
  frame->setObjectName("Frame1");
  AddItem(frame, "NormalFrame", "Normal  frame");
  AddItem(frame, "TransparentFrame", "Transparent frame");
  AddItem(frame, "Adornment1", "Adornment");

  QMenu* batch = bar->addMenu("Batch");
  batch->setObjectName("Batch1");
  AddItem(batch, "Batchresize1", "Batch resize");
  AddItem(batch, "Batchrotate1", "Batch rotate");
  AddItem(batch, "Batchconvert1", "Batch convert");
  AddItem(batch, "Batchrename1", "Batch rename");

  QMenu* view = bar->addMenu("View");
  view->setObjectName("View1");
  AddItem(view, "Comparationwindow1", "Comparation window");

  QMenu* help = bar->addMenu("Help");
  help->setObjectName("Help1");
  AddItem(help, "Help2", "Help");
  AddItem(help, "Website1", "Website");
}

void TFormMain::BuildToolbar(QWidget* toolbar) {
  struct Button {
    int left;
    const char* name;
    const char* hint;
    void (TFormMain::*handler)();
  };
  static const Button buttons[] = {
      {0, "BtnOpen", "Open", &TFormMain::Open1Click},
      {32, "BtnSave", "Save", &TFormMain::Saveas1Click},
      {72, "BtnView", "Restore", nullptr},
      {104, "BtnUndo", "Undo", &TFormMain::UndoClick},
      {136, "BtnRedo", "Redo", &TFormMain::RedoClick},
      {176, "BtnRotate", "Rotate", nullptr},
      {208, "BtnSize", "Size", nullptr},
      {240, "BtnCrop", "Crop", nullptr},
      {278, "BtnAutoAdjust", "Auto adjust", nullptr},
      {310, "BtnLight", "Lightness", nullptr},
      {342, "BtnDark", "Darkness", nullptr},
      {374, "BtnContrastA", "Contrast +", nullptr},
      {406, "BtnContrastB", "Contrast -", nullptr},
      {438, "BtnSaturationA", "Saturation +", nullptr},
      {470, "BtnSaturationB", "Saturation -", nullptr},
      {502, "BtnColor", "Color balance", nullptr},
      {540, "BtnYingLou", "Dream studio", nullptr},
      {572, "BtnSoftlight", "Soft light", nullptr},
      {604, "FlatSpeedButton1", "Color filter", nullptr},
      {636, "FlatSpeedButton2", "Twins", nullptr},
      {668, "BtnBang", "Recovery wand", nullptr},
      {700, "BtnFrame", "Frame", nullptr},
      {732, "BtnText", "Text", nullptr},
      {764, "btnDuibi", "Comparation window", nullptr},
  };
  for (const Button& b : buttons) {
    auto* button = new QToolButton(toolbar);
    button->setObjectName(b.name);
    button->setToolTip(b.hint);
    button->setIcon(ToolbarGlyph(b.name));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setGeometry(b.left + 4, 3, 31, 30);
    if (b.handler) {
      auto handler = b.handler;
      connect(button, &QToolButton::clicked, this,
              [this, handler] { Guard([&] { (this->*handler)(); }); });
    }
  }
}

void TFormMain::FormCreate() {
  setWindowTitle("Vemla Photo Editor");
  setGeometry(0, 0, 1006, 706);
  QFont f("Arial");
  f.setPixelSize(11);
  setFont(f);

  // The document objects are unit-level and live as long as the process; a new window starts
  // them afresh.
  for (TBitmap& b : ArtPreviewBmps) b.SetSize(0, 0);
  FirstShow = true;
  EffectPanelRows = 7;
  UndoRing = TUndoRing();
  ImageShown = false;
  ImageLoaded = false;
  GeometryLog.clear();

  BuildMenus();

  auto* central = new QWidget(this);
  central->setObjectName("CentralPanel");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  flatPanel1_ = new TGradientBar(central);
  flatPanel1_->setObjectName("FlatPanel1");
  flatPanel1_->setFixedHeight(38);
  BuildToolbar(flatPanel1_);
  column->addWidget(flatPanel1_);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  panelBig_ = new TImagePanel(central);
  panelBig_->setObjectName("PanelBig");
  connect(panelBig_, &TImagePanel::DoubleClicked, this,
          [this] { Guard([this] { PanelBigDblClick(); }); });
  connect(panelBig_, &TImagePanel::Resized, this, [this] { Guard([this] { FormResize(); }); });
  panelMain_ = new TImageView(panelBig_);
  panelMain_->setObjectName("PanelMain");
  panelMain_->setGeometry(1, 1, 10, 10);
  row->addWidget(panelBig_, 1);
  panelRight_ = new QWidget(central);
  panelRight_->setObjectName("PanelRight");
  panelRight_->setFixedWidth(274);
  panelRight_->setAutoFillBackground(true);
  QPalette pal = panelRight_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panelRight_->setPalette(pal);
  row->addWidget(panelRight_);
  column->addLayout(row, 1);
  setCentralWidget(central);

  QStatusBar* status = statusBar();
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  const int widths[4] = {150, 150, 200, 50};
  for (int i = 0; i < 4; ++i) {
    statusPanels_[i] = new QLabel(status);
    statusPanels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    statusPanels_[i]->setFixedWidth(widths[i]);
    statusPanels_[i]->setFrameShape(QFrame::StyledPanel);
    status->addWidget(statusPanels_[i]);
  }

  historyFiles_ = new THistoryFiles(this);
  historyFiles_->setObjectName("HistoryFiles");
  historyFiles_->SetMaxItems(10);
  historyFiles_->SetShowFullPath(false);
  historyFiles_->SetParentMenu(recentMenu_);
  historyFiles_->SetLocalPath(AppFolder());
  historyFiles_->SetIniFile(ConfigFolder() + "recentfiles.ini");
  connect(historyFiles_, &THistoryFiles::ClickHistoryItem, this,
          [this](QAction* item, const QString& name) {
            Guard([&] { HistoryFilesClickHistoryItem(item, name); });
          });
  historyFiles_->UpdateParentMenu();

  animate1_ = new TAnimate(statusPanels_[2]);
  animate1_->setObjectName("Animate1");
  animate1_->SetStopFrame(20);
  animate1_->SetFileName(FindResourceFile(AppFolder(), "source/1.avi"));
  animate1_->hide();

  statusPanels_[2]->setText("Ready");
  P1Click();
  SetUndoRedoItems();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TFormMain::FormShow() {
  // The animation covers exactly the third status panel.
  animate1_->setGeometry(0, 0, statusPanels_[2]->width(), statusPanels_[2]->height());
  if (FirstShow) {
    FirstShow = false;
    EffectPanelRows = 7;
  }
}

void TFormMain::FormResize() {
  if (ImageShown) ImgMainResize(FullBmp);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

void TFormMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  UndoRing.DeleteSpillFiles();
  const std::string temp = TempFolder();
  for (int n = 0; n < TUndoRing::kSlots; ++n) {
    const std::string ssl = temp + std::to_string(n) + ".ssl";
    if (FileExists(ssl)) DeleteFile(ssl);
  }
  if (FileExists(temp + "print.bmp")) DeleteFile(temp + "print.bmp");
  for (TBitmap* b :
       {&FullBmp, &ViewBmp, &ScratchBmp, &EffectBmp, &AltBackupBmp, &BackupBmp, &ThumbSourceBmp})
    b->SetSize(0, 0);
  for (TBitmap& b : ArtPreviewBmps) b.SetSize(0, 0);
  UndoRing.Clear();
  GeometryLog.clear();
  ImageShown = false;
}

void TFormMain::Guard(const std::function<void()>& command) {
  const int depth = busyDepth_;
  try {
    command();
  } catch (const std::bad_alloc&) {
    while (busyDepth_ > depth) BusyOff();
    ShowError("There is not enough memory for this picture or this command.");
  } catch (const std::exception& e) {
    while (busyDepth_ > depth) BusyOff();
    ShowError(e.what());
  }
}

void TFormMain::BusyOn() {
  if (busyDepth_++ == 0) {
    animate1_->setGeometry(0, 0, statusPanels_[2]->width(), statusPanels_[2]->height());
    animate1_->show();
    animate1_->SetActive(true);
  }
}

void TFormMain::BusyOff() {
  if (busyDepth_ > 0 && --busyDepth_ == 0) {
    animate1_->SetActive(false);
    animate1_->hide();
    ProcessMessages();
  }
}

QAction* TFormMain::Action(const QString& name) const {
  return findChild<QAction*>(name);
}
QWidget* TFormMain::PanelBig() const {
  return panelBig_;
}
QWidget* TFormMain::PanelMain() const {
  return panelMain_;
}
QLabel* TFormMain::StatusPanel(int index) const {
  return statusPanels_[index];
}

TSize FitSize(int w, int h, int pw, int ph) {
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return TSize{0, 0};
  int64_t width = w, height = h;
  if (!(w <= pw && h <= ph)) {
    if (w >= pw) {
      width = pw;
      height = int64_t(h) * width / w;
      if (ph <= height) {
        height = ph;
        width = int64_t(w) * height / h;
      }
    }
    if (h >= ph) {
      height = ph;
      width = int64_t(w) * height / h;
      if (pw <= width) {
        width = pw;
        height = int64_t(h) * width / w;
      }
    }
  }
  // A sliver of a picture still shows one pixel.
  return TSize{static_cast<int>(std::max<int64_t>(width, 1)),
               static_cast<int>(std::max<int64_t>(height, 1))};
}

void MakeDisplayCopy(const TBitmap& Bmp, TSize size, TBitmap& View) {
  View.SetSize(size.cx, size.cy);
  TCanvas& canvas = View.Canvas();
  canvas.FillRect(Rect(0, 0, View.Width(), View.Height()));
  canvas.StretchDraw(Rect(0, 0, View.Width(), View.Height()), Bmp);
}

void TFormMain::ImgMainResize(const TBitmap& Bmp) {
  const int pw = panelBig_->width(), ph = panelBig_->height();
  const TSize size = FitSize(Bmp.Width(), Bmp.Height(), pw, ph);
  if (size.cx <= 0) return;
  panelMain_->setGeometry((pw - size.cx) / 2, (ph - size.cy) / 2, size.cx, size.cy);
  MakeDisplayCopy(Bmp, size, ViewBmp);
  panelMain_->SetPicture(ViewBmp);
  ProcessMessages();
}

void TFormMain::SSLtoBMP(const std::string& FileName, TBitmap& Bmp) {
  // The packed resource reader comes with the formats; until then a resource can't be read.
  if (!FileExists(FileName)) throw Exception("The resource file \"" + FileName + "\" is missing.");
  throw Exception("The resource file \"" + FileName + "\" can't be read.");
  (void)Bmp;
}

void TFormMain::SetBMPthumbnail() {
  ArtPreviewsStale = true;
  if (ViewBmp.Empty()) return;
  int w, h;
  if (ViewBmp.Width() < ViewBmp.Height()) {
    h = 118;
    w = ViewBmp.Width() * 118 / ViewBmp.Height();
  } else {
    w = 118;
    h = ViewBmp.Height() * 118 / ViewBmp.Width();
  }
  ThumbSourceBmp.SetSize(std::max(w, 1), std::max(h, 1));
  UnitPhotoFunction::ResizeBitmap(ThumbSourceBmp, ViewBmp);
}

void TFormMain::P1Click() {
  // The effect preview panel is filled by its own window code; the colour family is the default.
  EffectPanelCategory = 1;
}

void TFormMain::SetUndoRedoItems() {
  if (QAction* a = Action("Undo1")) a->setEnabled(UndoRing.UndoAvailable);
  if (QAction* a = Action("Redo1")) a->setEnabled(UndoRing.RedoAvailable);
}

void TFormMain::ShowSizeText() {
  statusPanels_[1]->setText(QString::fromStdString(SizeText(FullBmp.Width(), FullBmp.Height())));
}

void TFormMain::SetUndoRedo() {
  const std::string problem = UndoRing.Push(FullBmp, GeometryLog);
  SetUndoRedoItems();
  if (!problem.empty()) ShowError(problem);
}

void TFormMain::UndoClick() {
  if (!ImageLoaded || !UndoRing.UndoAvailable) return;
  ProcessMessages();
  TBitmap state;
  std::vector<std::string> log;
  if (UndoRing.Undo(state, log)) {
    FullBmp.Swap(state);
    GeometryLog = std::move(log);
    ImgMainResize(FullBmp);
    ShowSizeText();
  }
  SetUndoRedoItems();
}

void TFormMain::RedoClick() {
  if (!ImageLoaded || !UndoRing.RedoAvailable) return;
  ProcessMessages();
  TBitmap state;
  std::vector<std::string> log;
  if (UndoRing.Redo(state, log)) {
    FullBmp.Swap(state);
    GeometryLog = std::move(log);
    ImgMainResize(FullBmp);
    ShowSizeText();
  }
  SetUndoRedoItems();
}

void TFormMain::Loadfile(const std::string& FileName) {
  // Everything that can fail is done on the side first; the document changes in one go.
  TBitmap decoded;
  FileToBmp(FileName, decoded);
  TUndoRing ring;
  ring.Reset(decoded, {}, Services().TotalPhysicalMemory(), TempFolder());

  UndoRing.DeleteSpillFiles();
  FullBmp.Swap(decoded);
  decoded.SetSize(0, 0);
  UndoRing = std::move(ring);
  GeometryLog.clear();
  CurrentFile = FileName;
  ImageShown = true;
  ImageLoaded = true;
  statusPanels_[0]->setText(QString::fromStdString(ExtractFileName(FileName)));
  ShowSizeText();
  SetUndoRedoItems();
  ImgMainResize(FullBmp);
  SetBMPthumbnail();
  try {
    historyFiles_->UpdateList(FileName);
  } catch (const std::exception&) {
    // The recent-files list is a convenience; the picture is open all the same.
  }
  P1Click();
  ProcessMessages();
}

void TFormMain::Open1Click() {
  TOpenDialogParams params;
  params.Title = "Open image";
  params.Filter = kOpenFilter;
  params.FileName = "";
  // The dialog opens over the picture area, as large as the image panel, so there is room to
  // see the files.
  const QPoint corner = mapToGlobal(QPoint(0, 0));
  params.Placement = {corner.x() + 10, corner.y() + 10, panelBig_->width(), panelBig_->height()};
  std::vector<std::string> files;
  if (!Services().OpenFiles(params, files) || files.empty()) return;
  ProcessMessages();
  BusyOn();
  Loadfile(files.front());
  BusyOff();
}

void TFormMain::PanelBigDblClick() {
  Open1Click();
}

void TFormMain::HistoryFilesClickHistoryItem(QAction* item, const QString& fileName) {
  (void)item;
  BusyOn();
  Loadfile(fileName.toStdString());
  BusyOff();
}

void TFormMain::Save1Click() {
  if (!ImageLoaded) return;
  BusyOn();
  SaveImage(FullBmp, CurrentFile);
  BusyOff();
}

void TFormMain::Saveas1Click() {
  TSaveDialogParams params;
  params.Title = "Save Picture As";
  if (!ImageLoaded) return;
  params.Filter = kSaveFilter;
  const std::string name = ExtractFileName(CurrentFile);
  const std::string tail = LastFourLower(name);
  for (int i = 0; i < 4; ++i)
    if (tail == kSaveExtensions[i]) g_saveFilterIndex = i + 1;
  params.FilterIndex = g_saveFilterIndex;
  params.FileName = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
  params.InitialDir = ExtractFilePath(CurrentFile);
  std::string chosen;
  if (!Services().SaveFile(params, chosen)) return;
  if (params.FilterIndex >= 1 && params.FilterIndex <= 4) g_saveFilterIndex = params.FilterIndex;
  ProcessMessages();
  std::string f = chosen;
  const std::string chosenTail = LastFourLower(f);
  for (const char* ext : kSaveExtensions)
    if (chosenTail == ext) {
      f = f.substr(0, f.size() - 4);
      break;
    }
  f += kSaveExtensions[g_saveFilterIndex - 1];
  if (FileExists(f) && !Services().Confirm("\"" + ExtractFileName(f) +
                                               "\" already exists.\nDo you want to replace it?",
                                           "Save Picture As"))
    return;
  BusyOn();
  SaveImage(FullBmp, f);
  BusyOff();
}

void TFormMain::Close1Click() {
  if (!ImageLoaded) return;
  panelMain_->Clear();
  ImageLoaded = false;
  ImageShown = false;
  panelMain_->setGeometry(1, 1, 10, 10);
  statusPanels_[0]->clear();
  statusPanels_[1]->clear();
  UndoRing.Clear();
  P1Click();
}

void TFormMain::Exit1Click() {
  close();
}
