#include "app/Unit1.h"

#include <unistd.h>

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
#include <filesystem>
#include <new>

#include "app/EffectPreviewPanel.h"
#include "app/EffectRecords.h"
#include "app/GeometryLog.h"
#include "app/ImagePanels.h"
#include "app/OpenDialog.h"
#include "app/QtPrinting.h"
#include "app/ToolbarGlyphs.h"
#include "app/batch/UnitBathchConvert.h"
#include "app/batch/UnitBathchDate.h"
#include "app/batch/UnitBathchRename.h"
#include "app/batch/UnitBathchResize.h"
#include "app/batch/UnitBathchRotate.h"
#include "app/tools/ToolForm.h"
#include "app/tools/UnitAdjust.h"
#include "app/tools/UnitColorBalance.h"
#include "app/tools/UnitColorLevel.h"
#include "app/tools/UnitComparation.h"
#include "app/tools/UnitCrop.h"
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
#include "controls/HistoryFiles.h"
#include "controls/ImgBtn.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/XPMenu.h"
#include "controls/tovTracker.h"
#include "formats/Ucompress.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/BitmapFile.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/Animate.h"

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
TOriginalPicture OriginalPicture;

bool ImageLoaded = false;
bool ImageShown = false;
std::string CurrentFile;

bool DialogApplied = false;
bool DialogFlag = false;
bool DialogFlag2 = false;
TEffect EffectCode = TEffect::AutoAdjust;
int DefaultLevel = 0;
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

void ResetDocumentGlobals() {
  for (TBitmap* b :
       {&FullBmp, &ViewBmp, &BackupBmp, &EffectBmp, &AltBackupBmp, &ScratchBmp, &ThumbSourceBmp})
    b->SetSize(0, 0);
  for (TBitmap& b : ArtPreviewBmps) b.SetSize(0, 0);
  UndoRing.DeleteSpillFiles();
  UndoRing = TUndoRing();
  GeometryLog.clear();
  OriginalPicture.Release();
  ImageLoaded = false;
  ImageShown = false;
  CurrentFile.clear();
  DialogApplied = false;
  DialogFlag = false;
  DialogFlag2 = false;
  EffectCode = TEffect::AutoAdjust;
  DefaultLevel = 0;
  EffectParam = 0;
  EffectParam2 = 0;
  AdornmentItem.clear();
  AdornmentPage.clear();
  EffectPanelCategory = 1;
  ArtPreviewsStale = true;
  EffectPanelRows = 7;
  ScrollRatio = 0;
  ThumbDragging = false;
  ThumbDragStartY = 0;
  FirstShow = true;
}

namespace {

// The open dialogs' filters; ".jpeg" is a JPEG ending too.
const char* const kOpenFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.gif;*.png)|*.jpg;*.jpeg;*.bmp;*.gif;*.png|JPEG  (*.jpg;*.jpeg)|"
    "*.jpg;*.jpeg|Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|PNG  (*.png)|*.png";
const char* const kSaveFilter =
    "JPEG  (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|PNG  (*.png)|*.png|GIF (*.gif)|*.gif";
// Save as: the extension of each filter index, from 1.
const char* const kSaveExtensions[] = {".jpg", ".bmp", ".png", ".gif"};

// The ten ratios of "Auto crop" and "Auto extend sides", with the names of their items in the
// "Image" menu and in the crop pop-up menu. 4R and 6R repeat 3:2 and 4:3.
struct TRatioItem {
  const char* caption;
  int Long;
  int Short;
  const char* crop;
  const char* cropPopup;
  const char* extend;
  const char* extendPopup;
};
const TRatioItem kRatios[10] = {
    {"Ratio 4:3", 4, 3, "Crop43", "Ratio431", "Extend43", "Ratio432"},
    {"Ratio 3:2", 3, 2, "Crop32", "Ratio321", "Extend32", "Ratio322"},
    {"Ratio 16:9", 16, 9, "Crop169", "Ratio1691", "Extend169", "Ratio1692"},
    {"1R photo ratio", 37, 26, "Crop1R", "N1Rphotoratio1", "Extend1R", "N1Rphotoratio2"},
    {"2R photo ratio", 89, 63, "Crop2R", "N2Rphotoratio1", "Extend2R", "N2Rphotoratio2"},
    {"3R photo ratio", 10, 7, "Crop3R", "Rphotoratio1", "Extend3R", "N3Rphotoratio1"},
    {"4R photo ratio", 3, 2, "Crop4R", "N4Rphotoratio1", "Extend4R", "N4Rphotoratio2"},
    {"5R photo ratio", 7, 5, "Crop5R", "N5Rphotoratio1", "Extend5R", "N5Rphotoratio2"},
    {"6R photo ratio", 4, 3, "Crop6R", "N6Rphotoratio1", "Extend6R", "N6Rphotoratio2"},
    {"8R photo ratio", 5, 4, "Crop8R", "N8Rphotoratio1", "Extend8R", "N7Rphotoratio1"},
};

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

std::string SizeText(int width, int height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

namespace {

// Whether the file starts with the signature of a format the program reads. A file without one is
// tried by its name's ending, and when that fails it was no picture to begin with.
bool HasPictureSignature(const std::string& fileName) {
  uint8_t head[8] = {};
  ssize_t n = 0;
  try {
    const int fd = OpenRegularFile(fileName);
    n = ::read(fd, head, sizeof head);
    ::close(fd);
  } catch (const EFileError&) {
    return false;
  }
  return n > 0 && !PictureFileType("", head, static_cast<size_t>(n)).empty();
}

// Whether a decoder's message is the size refusal that every decoder words the same way.
bool IsTooLargeMessage(const std::string& text) {
  const std::string model = PictureTooLargeMessage(0, 0);
  return text.compare(0, model.find('('), model, 0, model.find('(')) == 0;
}

}  // namespace

void FileToBmp(const std::string& fileName, TBitmap& Bmp) {
  // The decoders speak of markers and chunks; the user hears which file and what is wrong with
  // it, and the decoder's words follow on their own line for whoever wants them.
  const std::string name = ExtractFileName(fileName);
  TBitmap decoded;
  try {
    LoadPictureFile(fileName, decoded);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const EFileError&) {
    throw;  // missing or unreadable: the message names the file and the reason
  } catch (const std::exception& e) {
    if (IsTooLargeMessage(e.what())) throw Exception(name + " can't be opened.\n" + e.what());
    if (!HasPictureSignature(fileName))
      throw Exception(name + " is not a picture that this program can open.");
    throw Exception(name + " is damaged and can't be opened.\n" + e.what());
  }
  if (decoded.Empty())
    throw Exception(name + " is damaged and can't be opened.\nThe picture has no pixels.");
  Bmp.Swap(decoded);
}

void SaveImage(const TBitmap& Bmp, const std::string& fileName) {
  const std::string type = SaveTypeOf(fileName);
  if (type != "bmp" && type != "jpg" && type != "png" && type != "gif")
    throw Exception("\"" + ExtractFileName(fileName) +
                    "\" has no picture ending (.jpg, .bmp, .png or .gif), so it can't be saved.");
  // Told before the picture is encoded, which for a large one takes a while.
  RefuseReadOnlyFile(fileName);
  SavePictureFile(Bmp, fileName, type);
}

// ---- TFormMain ----

TFormMain::TFormMain() {
  FormMain = this;
  setObjectName("FormMain");
  InstallQtPrinting();
  InstallOpenDialogThumbnails();
  // The engine's composite effects read their pictures through this window; a failure is told
  // to the user here and the effect leaves the picture alone.
  UnitSpecialEffect::SetResourceLoader([this](const std::string& FileName, TBitmap& Bmp) {
    try {
      SSLtoBMP(FileName, Bmp);
      return true;
    } catch (const std::bad_alloc&) {
      ShowError("There is not enough memory to load \"" + FileName + "\".");
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
    return false;
  });
  FormCreate();
}

TFormMain::~TFormMain() {
  if (!closed_) FormClose();
  // The flat look goes while the window is still whole: taking it away restyles every widget.
  delete findChild<TXPMenu*>("XPMenu1", Qt::FindDirectChildrenOnly);
  if (FormMain == this) {
    FormMain = nullptr;
    UnitSpecialEffect::SetResourceLoader(nullptr);
  }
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
  // The menus of the bar open with Alt and their underlined letter.
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("File1");
  AddItem(file, "Open1", "Open", "Ctrl+O", &TFormMain::Open1Click);
  recentMenu_ = file->addMenu("Recent files");
  recentMenu_->setObjectName("Recentfil1");
  file->addSeparator();
  AddItem(file, "Save1", "Save", "Ctrl+S", &TFormMain::Save1Click);
  AddItem(file, "Saveas1", "Save as", nullptr, &TFormMain::Saveas1Click);
  file->addSeparator();
  AddItem(file, "Print1", "Print", "Ctrl+P", &TFormMain::Print1Click);
  file->addSeparator();
  AddItem(file, "Reload1", "Restore", "Ctrl+R", &TFormMain::Reload1Click);
  AddItem(file, "Close1", "Close", "Ctrl+W", &TFormMain::Close1Click);
  file->addSeparator();
  AddItem(file, "Exit1", "Exit", "Ctrl+Q", &TFormMain::Exit1Click);

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("Edit1");
  AddItem(edit, "Undo1", "Undo       ", "Ctrl+Z", &TFormMain::UndoClick);
  AddItem(edit, "Redo1", "Redo", "Ctrl+Y", &TFormMain::RedoClick);
  edit->addSeparator();
  AddItem(edit, "Copyto1", "Copy to", nullptr, &TFormMain::Copyto1Click);
  AddItem(edit, "Moveto1", "Move to", nullptr, &TFormMain::Moveto1Click);
  AddItem(edit, "Delete1", "Delete", nullptr, &TFormMain::Delete1Click);

  QMenu* image = bar->addMenu("&Image");
  image->setObjectName("Image1");
  AddItem(image, "Resize1", "Size", "Ctrl+H", &TFormMain::Resize1Click);
  AddItem(image, "Rotate90CW1", "Rotate 90 CW", nullptr, &TFormMain::Rotate90CW1Click);
  AddItem(image, "Rotate90CCW1", "Rotate 90 CCW", nullptr, &TFormMain::Rotate90CCW1Click);
  AddItem(image, "Rotate1801", "Rotate 180", nullptr, &TFormMain::Rotate1801Click);
  AddItem(image, "Rotatefree1", "Rotate free", nullptr, &TFormMain::Rotatefree1Click);
  AddItem(image, "FlipHorizental1", "Flip horizontal", nullptr, &TFormMain::FlipHorizental1Click);
  AddItem(image, "Flipvertical1", "Flip vertical", nullptr, &TFormMain::Flipvertical1Click);
  AddItem(image, "Crop1", "Crop", nullptr, &TFormMain::Crop1Click);
  QMenu* autoCrop = image->addMenu("Auto crop");
  autoCrop->setObjectName("Autocrop1");
  QMenu* autoExtend = image->addMenu("Auto extend sides");
  autoExtend->setObjectName("Autoextendsides1");
  for (int i = 0; i < 10; ++i) {
    const TRatioItem& r = kRatios[i];
    QAction* crop = AddItem(autoCrop, r.crop, r.caption);
    connect(crop, &QAction::triggered, this,
            [this, r] { Guard([&] { AutoCropClick(r.Long, r.Short); }); });
    QAction* extend = AddItem(autoExtend, r.extend, r.caption);
    connect(extend, &QAction::triggered, this,
            [this, r] { Guard([&] { AutoExtendClick(r.Long, r.Short); }); });
    if (i == 2) {
      autoCrop->addSeparator();
      autoExtend->addSeparator();
    }
  }

  QMenu* adjust = bar->addMenu("&Adjust");
  adjust->setObjectName("Adjust1");
  AddItem(adjust, "Autoadjust1", "Auto adjust", nullptr, &TFormMain::Autoadjust1Click);
  AddItem(adjust, "LightnessDarkness1", "Lightness/Darkness", nullptr, &TFormMain::LightDark1Click);
  AddItem(adjust, "BrightnessContrast1", "Brightness / Contrast", nullptr,
          &TFormMain::BrightnessContrast1Click);
  AddItem(adjust, "HueSaturation1", "Hue / Saturation", nullptr, &TFormMain::HueSaturation1Click);
  AddItem(adjust, "Colorbalance1", "Color balance", nullptr, &TFormMain::Colorbalance1Click);

  QMenu* effects = bar->addMenu("Effe&cts");
  effects->setObjectName("Effects1");
  QMenu* color = effects->addMenu("Color effects");
  color->setObjectName("Coloreffects1");
  AddItem(color, "Colorfilter1", "Color filter", nullptr, &TFormMain::Colorfilter1Click);
  AddItem(color, "NegativeReversalFilm1", "Negative reversal film", nullptr,
          &TFormMain::NegativeReversalFilm1Click);
  AddItem(color, "Olive", "Olive", nullptr, &TFormMain::OliveClick);
  AddItem(color, "Duotone1", "Duotone", nullptr, &TFormMain::Duotone1Click);
  AddItem(color, "Coldgradient1", "Cold gradient", nullptr, &TFormMain::Coldgradient1Click);
  AddItem(color, "Ghostgreen1", "Ghost green", nullptr, &TFormMain::Ghostgreen1Click);
  AddItem(color, "Negative1", "Negative", nullptr, &TFormMain::Negative1Click);
  AddItem(color, "Grayscale1", "Grayscale", nullptr, &TFormMain::Grayscale1Click);
  AddItem(color, "tranishcolors1", "Tranish color", nullptr, &TFormMain::tranishcolors1Click);
  AddItem(color, "Revivecolors1", "Revive color", nullptr, &TFormMain::Revivecolors1Click);
  QMenu* art = effects->addMenu("Art effects");
  art->setObjectName("Arteffects1");
  AddItem(art, "Studio1", "Dream studio", nullptr, &TFormMain::Studio1Click);
  AddItem(art, "Softlight1", "Soft light", nullptr, &TFormMain::Softlight1Click);
  AddItem(art, "Artblur1", "Art blur", nullptr, &TFormMain::Artblur1Click);
  AddItem(art, "Crystal1", "Crystal", nullptr, &TFormMain::Crystal1Click);
  AddItem(art, "Sketch1", "Sketch", nullptr, &TFormMain::Sketch1Click);
  AddItem(art, "Colorpencil1", "Color pencil", nullptr, &TFormMain::Colorpencil1Click);
  AddItem(art, "Printmaking1", "Printmaking", nullptr, &TFormMain::Printmaking1Click);
  AddItem(art, "NotePaper1", "Notepaper", nullptr, &TFormMain::NotePaper1Click);
  AddItem(art, "Poster1", "Poster", nullptr, &TFormMain::Poster1Click);
  AddItem(art, "Emboss1", "Emboss", nullptr, &TFormMain::Emboss1Click);
  AddItem(art, "Lomo1", "Lomo", nullptr, &TFormMain::Lomo1Click);
  AddItem(art, "Lomoplus1", "Lomo plus", nullptr, &TFormMain::Lomoplus1Click);
  AddItem(art, "texture1", "Texture", nullptr, &TFormMain::texture1Click);
  AddItem(art, "Addnoise2", "Add noise", nullptr, &TFormMain::Addnoise2Click);
  QMenu* deform = effects->addMenu("Deform effect");
  deform->setObjectName("Deformeffect1");
  QMenu* mirror = deform->addMenu("Mirror");
  mirror->setObjectName("Mirror1");
  AddItem(mirror, "Mirrorright2", "Mirror right", nullptr, &TFormMain::Mirrorright2Click);
  AddItem(mirror, "Mirrorleft1", "Mirror left", nullptr, &TFormMain::Mirrorleft1Click);
  AddItem(mirror, "Mirrordown1", "Mirror down", nullptr, &TFormMain::Mirrordown1Click);
  AddItem(mirror, "Mirrorup1", "Mirror up", nullptr, &TFormMain::Mirrorup1Click);
  QMenu* merge = deform->addMenu("Merge");
  merge->setObjectName("Merge1");
  AddItem(merge, "Merge11", "Merge 1", nullptr, &TFormMain::Merge11Click);
  AddItem(merge, "Merge21", "Merge 2", nullptr, &TFormMain::Merge21Click);
  AddItem(merge, "Merge31", "Merge 3", nullptr, &TFormMain::Merge31Click);
  AddItem(deform, "layout1", "Layout", nullptr, &TFormMain::layout1Click);
  AddItem(effects, "RecoveryWand", "Magic Recovery", nullptr, &TFormMain::RecoveryWandClick);
  QMenu* frame = effects->addMenu("Frame");
  frame->setObjectName("Frame1");
  AddItem(frame, "NormalFrame", "Normal  frame", nullptr, &TFormMain::NormalFrameClick);
  AddItem(frame, "TransparentFrame", "Transparent frame", nullptr,
          &TFormMain::TransperantFrameClick);
  AddItem(frame, "Adornment1", "Adornment", nullptr, &TFormMain::AdornmentFrameClick);

  QMenu* batch = bar->addMenu("&Batch");
  batch->setObjectName("Batch1");
  AddItem(batch, "Batchresize1", "Batch resize", nullptr, &TFormMain::Batchresize1Click);
  AddItem(batch, "Batchrotate1", "Batch rotate", nullptr, &TFormMain::Batchrotate1Click);
  AddItem(batch, "Batchconvert1", "Batch convert", nullptr, &TFormMain::Batchconvert1Click);
  AddItem(batch, "Batchrename1", "Batch rename", nullptr, &TFormMain::Batchrename1Click);
  AddItem(batch, "Batchdate1", "Batch date", nullptr, &TFormMain::Batchdate1Click);

  QMenu* view = bar->addMenu("&View");
  view->setObjectName("View1");
  AddItem(view, "Comparationwindow1", "Comparation window", nullptr,
          &TFormMain::Comparationwindow1Click);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("Help1");
  AddItem(help, "Help2", "Help", nullptr, &TFormMain::Help2Click);
  AddItem(help, "Website1", "Website", nullptr, &TFormMain::Website1Click);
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
      {72, "BtnView", "Restore", &TFormMain::Reload1Click},
      {104, "BtnUndo", "Undo", &TFormMain::UndoClick},
      {136, "BtnRedo", "Redo", &TFormMain::RedoClick},
      {176, "BtnRotate", "Rotate", &TFormMain::BtnRotateClick},
      {208, "BtnSize", "Size", &TFormMain::Resize1Click},
      {240, "BtnCrop", "Crop", &TFormMain::BtnCropClick},
      {278, "BtnAutoAdjust", "Auto adjust", &TFormMain::Autoadjust1Click},
      {310, "BtnLight", "Lightness", &TFormMain::BtnLightClick},
      {342, "BtnDark", "Darkness", &TFormMain::BtnDarkClick},
      {374, "BtnContrastA", "Contrast +", &TFormMain::BtnContrastAClick},
      {406, "BtnContrastB", "Contrast -", &TFormMain::BtnContrastBClick},
      {438, "BtnSaturationA", "Saturation +", &TFormMain::BtnSaturationAClick},
      {470, "BtnSaturationB", "Saturation -", &TFormMain::BtnSaturationBClick},
      {502, "BtnColor", "Color balance", &TFormMain::Colorbalance1Click},
      {540, "BtnYingLou", "Dream studio", &TFormMain::Studio1Click},
      {572, "BtnSoftlight", "Soft light", &TFormMain::Softlight1Click},
      {604, "FlatSpeedButton1", "Color filter", &TFormMain::Colorfilter1Click},
      {636, "FlatSpeedButton2", "Twins", &TFormMain::Mirrorright2Click},
      {668, "BtnBang", "Recovery wand", &TFormMain::BtnBangClick},
      {700, "BtnFrame", "Frame", &TFormMain::BtnFrameClick},
      {732, "BtnText", "Text", &TFormMain::BtnTextClick},
      {764, "btnDuibi", "Comparation window", &TFormMain::btnDuibiClick},
  };
  // The buttons and the separators stand 4 pixels in from the toolbar's left edge.
  constexpr int kMargin = 4;
  static const int separators[] = {65, 169, 272, 534};
  for (int i = 0; i < 4; ++i) {
    auto* line = new QLabel(toolbar);
    line->setObjectName(QString("ImgSeparator%1").arg(i + 1));
    line->setPixmap(ToolbarSeparator(26));
    line->setGeometry(separators[i] + kMargin, 5, 2, 26);
  }
  for (const Button& b : buttons) {
    auto* button = new QToolButton(toolbar);
    button->setObjectName(b.name);
    button->setToolTip(b.hint);
    button->setIcon(ToolbarGlyph(b.name));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setGeometry(b.left + kMargin, 3, 31, 30);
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

  // The flat look of every window's menus and controls.
  auto* XPMenu1 = new TXPMenu(this);
  XPMenu1->setObjectName("XPMenu1");
  TFont menuFont;
  menuFont.Name = "\u5b8b\u4f53";  // 宋体
  menuFont.Height = -12;
  menuFont.Color = clMenuText;
  XPMenu1->SetFont(menuFont);
  XPMenu1->SetSelectFontColor(clMenuText);
  XPMenu1->SetGradient(true);
  XPMenu1->SetAutoDetect(true);
  XPMenu1->SetXPControls(XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
  XPMenu1->SetActive(true);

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
  BuildPopupMenus();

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
  panelRight_ = new TEffectPreviewPanel(this, central);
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
    ImgBtnTrackResize(EffectPanelRows);
    panelRight_->ImgBtnTrack->move(panelRight_->ImgBtnTrack->x(), 20);
    panelRight_->PanelMove->move(0, 0);
  }
}

void TFormMain::FormResize() {
  if (ImageShown) ImgMainResize(FullBmp);
  ImgBtnTrackResize(EffectPanelRows);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // The close box and Exit: an open tool window is cancelled, then changes not yet saved are
  // asked about.
  TToolForm::CancelAll();
  bool goOn = false;
  Guard([&] { goOn = QuerySaveChanges(); });
  if (!goOn) {
    event->ignore();
    return;
  }
  FormClose();
  QMainWindow::closeEvent(event);
}

void TFormMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  TToolForm::HideAll();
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
  OriginalPicture.Release();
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

void TFormMain::ShowView(const TBitmap& Bmp) {
  const int w = panelMain_->width(), h = panelMain_->height();
  if (Bmp.Width() <= w && Bmp.Height() <= h) {
    panelMain_->SetPicture(Bmp);
    return;
  }
  TBitmap fitted;
  MakeDisplayCopy(Bmp, FitSize(Bmp.Width(), Bmp.Height(), w, h), fitted);
  panelMain_->SetPicture(fitted);
}

void TFormMain::SSLtoBMP(const std::string& FileName, TBitmap& Bmp) {
  // Names come relative to the program folder ("source/lomo.ssl") or whole; either way the
  // names of the path are matched without regard to case.
  const std::string& app = AppFolder();
  std::string path;
  if (FileName.compare(0, app.size(), app) == 0)
    path = FindResourceFile(app, FileName.substr(app.size()));
  else if (!FileName.empty() && FileName[0] == '/')
    path = FileName;
  else
    path = FindResourceFile(app, FileName);
  if (!FileExists(path)) throw Exception("The resource file \"" + FileName + "\" is missing.");
  TMemoryStream stream;
  Ucompress::LoadPackedResource(path, stream);
  if (stream.Size() == 0)
    throw Exception("The resource file \"" + FileName + "\" could not be read.");
  stream.SetPosition(0);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception("The resource file \"" + FileName + "\" holds no readable picture (" +
                    e.what() + ").");
  }
  TBitmap decoded;
  jpeg.AssignTo(decoded);
  if (decoded.Empty())
    throw Exception("The resource file \"" + FileName + "\" holds an empty picture.");
  Bmp.Swap(decoded);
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
  panelRight_->LayoutLive();
}

void TFormMain::P1Click() {
  if (!ImageLoaded)
    PanelEffectTypeClick2(1);
  else
    PanelEffectTypeClick(1);
}

void TFormMain::P2Click() {
  if (!ImageLoaded) {
    PanelEffectTypeClick2(2);
    return;
  }
  // A fill under way finishes first; the click is dropped like any other during a fill.
  if (panelRight_->Filling()) return;
  // The art previews take a moment: no other command may start meanwhile, and the window is
  // usable again however the fill ends.
  setEnabled(false);
  try {
    PanelEffectTypeClick(2);
  } catch (...) {
    setEnabled(true);
    throw;
  }
  setEnabled(true);
}

void TFormMain::P3Click() {
  if (!ImageLoaded)
    PanelEffectTypeClick2(3);
  else
    PanelEffectTypeClick(3);
}

void TFormMain::PanelEffectTypeClick(int Category) {
  panelRight_->FillLive(Category);
}

void TFormMain::PanelEffectTypeClick2(int Category) {
  panelRight_->FillStock(Category);
}

void TFormMain::SetBMPthumbnail2() {
  panelRight_->LayoutStock();
}

void TFormMain::ImgBtnTrackResize(int Rows) {
  panelRight_->ImgBtnTrackResize(Rows);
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
  RefreshPreviews();
  if (!problem.empty()) ShowError(problem);
}

void TFormMain::RefreshPreviews() {
  // The picture has changed whatever happens here: a preview that can't be made (a resource
  // missing) is told and leaves its frame empty, and the command that changed the picture goes on.
  try {
    SetBMPthumbnail();
    PanelEffectTypeClick(EffectPanelCategory);
  } catch (const std::bad_alloc&) {
    ShowError("There is not enough memory for the effect previews.");
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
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
    RefreshPreviews();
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
    RefreshPreviews();
  }
  SetUndoRedoItems();
}

void TFormMain::Loadfile(const std::string& FileName) {
  // Everything that can fail is done on the side first; the document changes in one go.
  TBitmap decoded;
  FileToBmp(FileName, decoded);
  TUndoRing ring;
  ring.Reset(decoded, {}, Services().TotalPhysicalMemory(), TempFolder());
  TOriginalPicture original;
  original.Keep(decoded);

  UndoRing.DeleteSpillFiles();
  FullBmp.Swap(decoded);
  decoded.SetSize(0, 0);
  UndoRing = std::move(ring);
  GeometryLog.clear();
  OriginalPicture = std::move(original);
  // With no room for even one undo step in memory, the unedited copy waits on disk too.
  if (UndoRing.UndoInMemory < 1) OriginalPicture.Spill(TempFolder() + "original.bmp");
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
  if (!QuerySaveChanges()) return;
  BusyOn();
  Loadfile(files.front());
  BusyOff();
}

void TFormMain::PanelBigDblClick() {
  Open1Click();
}

void TFormMain::HistoryFilesClickHistoryItem(QAction* item, const QString& fileName) {
  (void)item;
  if (!QuerySaveChanges()) return;
  BusyOn();
  Loadfile(fileName.toStdString());
  BusyOff();
}

void TFormMain::Save1Click() {
  if (!ImageLoaded) return;
  BusyOn();
  SaveImage(FullBmp, CurrentFile);
  UndoRing.MarkSaved();
  BusyOff();
}

bool TFormMain::QuerySaveChanges() {
  if (!ImageLoaded || !UndoRing.Modified()) return true;
  switch (Services().AskYesNoCancel("Save changes to " + ExtractFileName(CurrentFile) + "?", "")) {
    case TModalResult::mrYes:
      Save1Click();
      return true;
    case TModalResult::mrNo:
      return true;
    case TModalResult::mrCancel:
      break;
  }
  return false;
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
  // The document is the file just written from now on: Save writes there, the question about
  // unsaved changes names it, and the file it was opened from is never written again.
  CurrentFile = f;
  UndoRing.MarkSaved();
  statusPanels_[0]->setText(QString::fromStdString(ExtractFileName(CurrentFile)));
  try {
    historyFiles_->UpdateList(CurrentFile);
  } catch (const std::exception&) {
    // The recent-files list is a convenience; the picture was saved all the same.
  }
  BusyOff();
}

void TFormMain::Close1Click() {
  if (!ImageLoaded) return;
  if (!QuerySaveChanges()) return;
  CloseDocument();
}

void TFormMain::CloseDocument() {
  panelMain_->Clear();
  ImageLoaded = false;
  ImageShown = false;
  panelMain_->setGeometry(1, 1, 10, 10);
  statusPanels_[0]->clear();
  statusPanels_[1]->clear();
  UndoRing.Clear();
  SetUndoRedoItems();  // nothing is left to undo or redo: the items say so
  OriginalPicture.Release();
  P1Click();
}

void TFormMain::Exit1Click() {
  close();
}

// ---- Geometry commands ----

namespace {

// Sizes of the ratio arithmetic: products in 64 bits, never below one pixel.
int RatioSide(int64_t a, int64_t b, int64_t c) {
  return static_cast<int>(std::clamp<int64_t>(a * b / c, 1, TBitmap::kMaxSide));
}

// The size of a W x H picture brought to the ratio Long : Short along its own longer and shorter
// side. Either the shorter side is kept and the longer one follows from the ratio, or the longer
// side is kept and the shorter one follows. A crop keeps the shorter side of a picture that is
// too elongated for the ratio (P >= R); an extension keeps it for one that is not elongated
// enough (P < R), so each of them stays within, or takes in, the whole picture.
TSize RatioSize(int w, int h, int Long, int Short, bool crop) {
  const double r = static_cast<double>(Long) / Short;
  const double p = static_cast<double>(std::max(w, h)) / std::min(w, h);
  const bool keepShorter = (p >= r) == crop;
  if (w >= h)  // landscape or square: the width is the longer side
    return keepShorter ? TSize{RatioSide(Long, h, Short), h} : TSize{w, RatioSide(Short, w, Long)};
  return keepShorter ? TSize{w, RatioSide(Long, w, Short)} : TSize{RatioSide(Short, h, Long), h};
}

}  // namespace

void AutoCropToRatio(TBitmap& Bmp, int Long, int Short) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0 || Long <= 0 || Short <= 0) return;
  const TSize size = RatioSize(w, h, Long, Short, true);
  // A crop never grows the picture, whatever the rounding of the quotients decided.
  const int nw = std::min(size.cx, w), nh = std::min(size.cy, h);
  const int x = (w - nw) / 2, y = (h - nh) / 2;
  TBitmap cropped(nw, nh);
  for (int row = 0; row < nh; ++row)
    std::copy_n(Bmp.ScanLine(y + row) + 3 * static_cast<ptrdiff_t>(x), 3 * static_cast<size_t>(nw),
                cropped.ScanLine(row));
  Bmp.Swap(cropped);
}

void AutoExtendToRatio(TBitmap& Bmp, int Long, int Short) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0 || Long <= 0 || Short <= 0) return;
  const TSize size = RatioSize(w, h, Long, Short, false);
  // The canvas holds the whole picture.
  const int nw = std::max(size.cx, w), nh = std::max(size.cy, h);
  TBitmap extended(nw, nh);
  for (int row = 0; row < nh; ++row) std::fill_n(extended.ScanLine(row), 3 * size_t(nw), 0xFF);
  const int x = (nw - w) / 2, y = (nh - h) / 2;
  for (int row = 0; row < h; ++row)
    std::copy_n(Bmp.ScanLine(row), 3 * static_cast<size_t>(w),
                extended.ScanLine(y + row) + 3 * static_cast<ptrdiff_t>(x));
  Bmp.Swap(extended);
}

void TFormMain::BuildPopupMenus() {
  // Pop-up items only forward to the menu item of the same row.
  auto forward = [this](QMenu* menu, const char* name, const char* caption, const char* target) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    QAction* t = Action(target);
    connect(a, &QAction::triggered, t, &QAction::trigger);
    return a;
  };
  popupMenuRotate_ = new QMenu(this);
  popupMenuRotate_->setObjectName("PopupMenuRotate");
  forward(popupMenuRotate_, "AAA1", "Rotate 90 CW", "Rotate90CW1");
  forward(popupMenuRotate_, "BBB1", "Rotate 90 CCW", "Rotate90CCW1");
  forward(popupMenuRotate_, "CCC1", "Rotate 180", "Rotate1801");
  popupMenuRotate_->addSeparator();
  forward(popupMenuRotate_, "FlipHorizental2", "Flip horizontal", "FlipHorizental1");
  forward(popupMenuRotate_, "FlipVertical2", "Flip vertical", "Flipvertical1");
  popupMenuRotate_->addSeparator();
  forward(popupMenuRotate_, "Rotatefree2", "Rotate free", "Rotatefree1");

  popupMenuFrame_ = new QMenu(this);
  popupMenuFrame_->setObjectName("PopupMenuFrame");
  forward(popupMenuFrame_, "MenuItem1", "Normal  frame", "NormalFrame");
  forward(popupMenuFrame_, "Transparentframe1", "Transparent frame", "TransparentFrame");
  forward(popupMenuFrame_, "Adornment", "Adornment", "Adornment1");

  popupMenuCrop_ = new QMenu(this);
  popupMenuCrop_->setObjectName("PopupMenuCrop");
  forward(popupMenuCrop_, "Manualcrop1", "Manual crop ", "Crop1");
  QMenu* autoCrop = popupMenuCrop_->addMenu("Auto crop");
  autoCrop->setObjectName("Autocrop2");
  QMenu* autoExtend = popupMenuCrop_->addMenu("Auto extend sides");
  autoExtend->setObjectName("Autoextendsides2");
  for (int i = 0; i < 10; ++i) {
    forward(autoCrop, kRatios[i].cropPopup, kRatios[i].caption, kRatios[i].crop);
    forward(autoExtend, kRatios[i].extendPopup, kRatios[i].caption, kRatios[i].extend);
    if (i == 2) {
      autoCrop->addSeparator();
      autoExtend->addSeparator();
    }
  }
}

void TFormMain::BtnRotateClick() {
  if (!ImageLoaded) return;
  QWidget* button = flatPanel1_->findChild<QWidget*>("BtnRotate");
  const QRect frame = frameGeometry();
  popupMenuRotate_->popup(
      QPoint(frame.left() + button->x() + button->width() + 4, frame.top() + 20));
}

void TFormMain::BtnFrameClick() {
  if (!ImageLoaded) return;
  QWidget* button = flatPanel1_->findChild<QWidget*>("BtnFrame");
  const QRect frame = frameGeometry();
  popupMenuFrame_->popup(
      QPoint(frame.left() + button->x() + button->width() + 4, frame.top() + 40));
}

void TFormMain::BtnCropClick() {
  if (!ImageLoaded) return;
  QWidget* button = flatPanel1_->findChild<QWidget*>("BtnCrop");
  const QRect frame = frameGeometry();
  popupMenuCrop_->popup(QPoint(frame.left() + button->x() + button->width(), frame.top() + 40));
}

void TFormMain::GeometryCommand(void (*operation)(TBitmap&), const char* logText) {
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
  RatioCommand(AutoCropToRatio, "AutoCrop", Long, Short);
}
void TFormMain::AutoExtendClick(int Long, int Short) {
  RatioCommand(AutoExtendToRatio, "AutoExtend", Long, Short);
}

void TFormMain::Resize1Click() {
  if (!ImageLoaded) return;
  if (!FormSize) FormSize = new TFormSize();
  FormSize->Show();
}

void TFormMain::Crop1Click() {
  if (!ImageLoaded) return;
  if (!FormCrop) FormCrop = new TFormCrop();
  FormCrop->Show();
}

void TFormMain::Rotatefree1Click() {
  if (!ImageLoaded) return;
  if (!FormRotatefree) FormRotatefree = new TFormRotatefree();
  FormRotatefree->SpinEditInteger1->SetValue(0);
  FormRotatefree->Show();
}

// ---- File commands ----

const char* const kWebsiteAddress = "help.html";

bool TFormMain::MySelectDirectory(QWidget* ParentWindow, const std::string& Caption,
                                  std::string& Dir, const std::string& Root) {
  (void)ParentWindow;
  Dir.clear();
  std::string folder = Root;
  if (!Services().BrowseFolder(Caption, folder) || folder.empty()) return false;
  Dir = folder;
  return true;
}

std::string TFormMain::CopyCurrentFileTo(const std::string& title) {
  namespace fs = std::filesystem;
  std::string dir;
  if (!MySelectDirectory(this, title, dir, "")) return {};
  const std::string target = IncludeTrailingPathDelimiter(dir) + ExtractFileName(CurrentFile);
  std::error_code ec;
  if (!fs::exists(CurrentFile, ec)) {
    ShowError("\"" + CurrentFile + "\" no longer exists.");
    return {};
  }
  // The file onto itself: nothing to do, and copying would destroy it.
  if (fs::exists(target, ec) && fs::equivalent(CurrentFile, target, ec)) return {};
  if (fs::exists(target, ec) &&
      !Services().Confirm("\"" + target + "\" already exists.\nDo you want to replace it?", title))
    return {};
  // Through a temporary file beside the target, so a failed copy leaves any old file whole.
  const std::string temp = target + ".vemla-copy";
  fs::copy_file(CurrentFile, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    ShowError("\"" + ExtractFileName(CurrentFile) + "\" could not be copied to \"" + dir +
              "\": " + ec.message() + ".");
    return {};
  }
  return target;
}

void TFormMain::Copyto1Click() {
  if (!ImageLoaded) return;
  CopyCurrentFileTo("Copy image file to");
}

void TFormMain::Moveto1Click() {
  if (!ImageLoaded) return;
  const std::string target = CopyCurrentFileTo("Move image file to");
  if (target.empty()) return;
  if (!DeleteFile(CurrentFile)) {
    ShowError("\"" + ExtractFileName(CurrentFile) + "\" was copied to \"" + target +
              "\" but could not be removed from its old place.");
    return;
  }
  // The document now lives at its new place: Save writes there, and the lists say so.
  const std::string old = CurrentFile;
  CurrentFile = target;
  statusPanels_[0]->setText(QString::fromStdString(ExtractFileName(CurrentFile)));
  try {
    historyFiles_->Remove(old);
    historyFiles_->UpdateList(CurrentFile);
  } catch (const std::exception&) {
    // The recent-files list is a convenience; the file was moved all the same.
  }
}

void TFormMain::Delete1Click() {
  if (!ImageLoaded) return;
  if (!Services().Confirm("Delete image file?", "Delete")) return;
  if (!DeleteFile(CurrentFile)) {
    ShowError("\"" + ExtractFileName(CurrentFile) + "\" could not be deleted.");
    return;
  }
  // The file is gone at the user's word: there is nothing left to save the changes to.
  CloseDocument();
}

void TFormMain::Print1Click() {
  if (!ImageLoaded) return;
  std::string error;
  if (!Services().PrintPicture(FullBmp, ExtractFileName(CurrentFile), error))
    ShowError(error.empty() ? std::string("The picture could not be printed.") : error);
}

void TFormMain::OpenHelpPage(const std::string& target, const std::string& what) {
  const bool url = target.find("://") != std::string::npos;
  if (!url && !FileExists(target)) {
    ShowError("The " + what + " \"" + target + "\" is missing.");
    return;
  }
  if (!Services().ShellAction("open", target))
    ShowError("The " + what + " \"" + target + "\" could not be opened.");
}

void TFormMain::Help2Click() {
  OpenHelpPage(AppFolder() + "help.html", "help file");
}

void TFormMain::Website1Click() {
  const std::string address = kWebsiteAddress;
  OpenHelpPage(address.find("://") != std::string::npos ? address : AppFolder() + address,
               "web page");
}

void TFormMain::Reload1Click() {
  if (!ImageLoaded) return;
  // Reloading drops every change and the steps to undo them: only at the user's word.
  if (UndoRing.Modified() &&
      !Services().Confirm(
          "Discard the changes to " + ExtractFileName(CurrentFile) + " and reload it?", "Restore"))
    return;
  BusyOn();
  Loadfile(CurrentFile);
  BusyOff();
}

// ---- One-step adjustments ----

void TFormMain::QuickAdjust(void (*operation)(TBitmap&, int), int Amount) {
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
void TFormMain::BtnSaturationAClick() {
  QuickSaturation(40);
}
void TFormMain::BtnSaturationBClick() {
  QuickSaturation(-40);
}

void TFormMain::AutoLevelsClick() {
  if (!ImageLoaded) return;
  BusyOn();
  UnitPhotoFunction::AutoLevels(FullBmp);
  ImgMainResize(FullBmp);
  SetUndoRedo();
  BusyOff();
}

void TFormMain::AutoContrastClick() {
  if (!ImageLoaded) return;
  BusyOn();
  UnitPhotoFunction::Darkness(FullBmp, -20);
  UnitPhotoFunction::Contrast(FullBmp, 20);
  ImgMainResize(FullBmp);
  SetUndoRedo();
  BusyOff();
}

namespace {

// Opens the adjustment window in one of its modes.
void OpenAdjust(TAdjustMode mode) {
  if (!ImageLoaded) return;
  if (!FormAdjust) FormAdjust = new TFormAdjust();
  FormAdjust->SetMode(mode);
  // The unchanged display copy every preview starts from, taken here where a failure is told.
  BackupBmp.Assign(ViewBmp);
  FormAdjust->Show();
}

}  // namespace

void TFormMain::LightDark1Click() {
  OpenAdjust(TAdjustMode::LightnessDarkness);
}
void TFormMain::BrightnessContrast1Click() {
  OpenAdjust(TAdjustMode::BrightnessContrast);
}
void TFormMain::HueSaturation1Click() {
  OpenAdjust(TAdjustMode::HueSaturation);
}
void TFormMain::Colorbalance1Click() {
  if (!ImageLoaded) return;
  if (!FormColorBalance) FormColorBalance = new TFormColorBalance();
  FormColorBalance->ResetSliders();
  ScratchBmp.Assign(ViewBmp);
  FormColorBalance->Show();
}

// ---- Batch launchers: the open dialog takes several files, then the window shows ----

namespace {

template <class TForm>
void LaunchBatch(TFormMain* Main, TForm*& Form) {
  TOpenDialogParams params;
  params.Filter = kOpenFilter;
  const QPoint corner = Main->mapToGlobal(QPoint(0, 0));
  params.Placement = {corner.x() + 10, corner.y() + 10, Main->PanelBig()->width(),
                      Main->PanelBig()->height()};
  TBatchForm* form = Form;
  ShowBatchWindow(params, form, [] { return new TForm(); });
  Form = static_cast<TForm*>(form);
}

}  // namespace

void TFormMain::Batchresize1Click() {
  LaunchBatch(this, FormbatchResize);
}
void TFormMain::Batchrotate1Click() {
  LaunchBatch(this, FormbatchRotate);
}
void TFormMain::Batchconvert1Click() {
  LaunchBatch(this, FormbatchConvert);
}
void TFormMain::Batchrename1Click() {
  LaunchBatch(this, FormbatchRename);
}
void TFormMain::Batchdate1Click() {
  LaunchBatch(this, FormbatchDate);
}

// ---- Effect commands ----

void EmbossBounded(TBitmap& Bmp) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) return;
  int ww, wh;
  if (w >= h && w > 700) {
    ww = 700;
    wh = static_cast<int>(int64_t(h) * 700 / w);
  } else if (w < h && h > 700) {
    wh = 700;
    ww = static_cast<int>(int64_t(w) * 700 / h);
  } else {
    tovFX::Emboss(Bmp);
    return;
  }
  // A very thin picture still has a row or column to emboss.
  TBitmap work(std::max(ww, 1), std::max(wh, 1));
  UnitPhotoFunction::ResizeBitmap(work, Bmp);
  tovFX::Emboss(work);
  UnitPhotoFunction::ResizeBitmap(Bmp, work);
}

void TFormMain::InstantEffect(const std::function<bool(TBitmap&)>& operation) {
  if (!ImageLoaded) return;
  BusyOn();
  TBitmap work = FullBmp;
  if (operation(work)) {
    FullBmp.Swap(work);
    work = TBitmap();  // the old picture's memory goes back before the undo step takes its copy
    ImgMainResize(FullBmp);
    ProcessMessages();
    SetUndoRedo();
  }
  BusyOff();
}

namespace {

// An instant effect's record run on the working picture.
void RunInstant(TFormMain* form, TEffect effect) {
  const TEffectRecord& e = EffectRecord(effect);
  form->InstantEffect([&e](TBitmap& b) { return e.Operation(b, e.Defaults); });
}

}  // namespace

void TFormMain::Negative1Click() {
  RunInstant(this, TEffect::Negative);
}
void TFormMain::NotePaper1Click() {
  RunInstant(this, TEffect::NotePaper);
}
void TFormMain::Emboss1Click() {
  RunInstant(this, TEffect::Emboss);
}
void TFormMain::Mirrorright2Click() {
  RunInstant(this, TEffect::MirrorRight);
}
void TFormMain::Mirrorleft1Click() {
  RunInstant(this, TEffect::MirrorLeft);
}
void TFormMain::Mirrordown1Click() {
  RunInstant(this, TEffect::MirrorDown);
}
void TFormMain::Mirrorup1Click() {
  RunInstant(this, TEffect::MirrorUp);
}
void TFormMain::Merge11Click() {
  RunInstant(this, TEffect::Merge1);
}
void TFormMain::Merge21Click() {
  RunInstant(this, TEffect::Merge2);
}
void TFormMain::Merge31Click() {
  RunInstant(this, TEffect::Merge3);
}

void TFormMain::Autoadjust1Click() {
  LevelEffects(TEffect::AutoAdjust);
}
void TFormMain::NegativeReversalFilm1Click() {
  LevelEffects(TEffect::NegativeReversalFilm);
}
void TFormMain::OliveClick() {
  LevelEffects(TEffect::Olive);
}
void TFormMain::tranishcolors1Click() {
  LevelEffects(TEffect::TarnishColor);
}
void TFormMain::Revivecolors1Click() {
  LevelEffects(TEffect::ReviveColor);
}
void TFormMain::Coldgradient1Click() {
  LevelEffects(TEffect::ColdGradient);
}
void TFormMain::Ghostgreen1Click() {
  LevelEffects(TEffect::GhostGreen);
}
void TFormMain::Softlight1Click() {
  LevelEffects(TEffect::SoftLight);
}
void TFormMain::Artblur1Click() {
  LevelEffects(TEffect::ArtBlur);
}
void TFormMain::Crystal1Click() {
  LevelEffects(TEffect::Crystal);
}
void TFormMain::Colorpencil1Click() {
  LevelEffects(TEffect::ColorPencil);
}
void TFormMain::Poster1Click() {
  LevelEffects(TEffect::Poster);
}
void TFormMain::Addnoise2Click() {
  LevelEffects(TEffect::AddNoise);
}
void TFormMain::layout1Click() {
  LevelEffects(TEffect::Layout);
}

void TFormMain::Colorfilter1Click() {
  TFormColorLevel::Open(TEffect::ColorFilter);
}
void TFormMain::Duotone1Click() {
  TFormColorLevel::Open(TEffect::Duotone);
}
void TFormMain::Studio1Click() {
  TFormColorLevel::Open(TEffect::DreamStudio);
}
void TFormMain::Grayscale1Click() {
  TFormGrayscale::Open();
}
void TFormMain::Sketch1Click() {
  TFormSketch::Open();
}
void TFormMain::Printmaking1Click() {
  TFormPrintmaking::Open();
}
void TFormMain::Lomo1Click() {
  TFormLomo::Open(TEffect::Lomo);
}
void TFormMain::Lomoplus1Click() {
  TFormLomo::Open(TEffect::LomoPlus);
}
void TFormMain::texture1Click() {
  TFormTexture::Open();
}

void TFormMain::LevelEffects(TEffect Code) {
  if (!ImageLoaded) return;
  BusyOn();
  EffectCode = Code;
  try {
    BackupBmp.Assign(ViewBmp);
    if (!FormLevel) FormLevel = new TFormLevel();
    FormLevel->PreparePreview(Code);
  } catch (...) {
    // Nothing opened: the display shows the working picture again and the work copies go.
    if (FormLevel) {
      FormLevel->TrackBar1->SetMaximum(100);
      FormLevel->TrackBar1->SetMinimum(0);
    }
    ImgMainResize(FullBmp);
    ShrinkWorkBitmaps();
    throw;
  }
  ShowView(ViewBmp);
  ProcessMessages();
  FormLevel->Show();
  BusyOff();
  ProcessMessages();
}

// ---- The text window ----

void TFormMain::BtnTextClick() {
  if (!ImageLoaded) return;
  if (!FormText) FormText = new TFormText();
  // Over the picture area: as large as it, but never smaller than the window's own layout.
  FormText->Place(panelBig_->width(), panelBig_->height(), x() + 10,
                  y() + flatPanel1_->height() + 40);
  FormText->Show();
  ProcessMessages();
}

// ---- Recovery wand and comparison window ----

void TFormMain::RecoveryWandClick() {
  if (!ImageLoaded) return;
  BusyOn();
  if (!FormRecoverywand) FormRecoverywand = new TFormRecoverywand();
  if (FormRecoverywand->Prepare()) {
    ProcessMessages();
    FormRecoverywand->Show();
  }
  BusyOff();
}

void TFormMain::BtnBangClick() {
  RecoveryWandClick();
}

void TFormMain::btnDuibiClick() {
  if (!ImageLoaded) return;
  if (!FormComparation) FormComparation = new TFormComparation();
  if (FormComparation->Prepare()) FormComparation->Show();
  ProcessMessages();
}

void TFormMain::Comparationwindow1Click() {
  btnDuibiClick();
}
