// The main window's life (construction, menus, toolbar and pop-up menus, show and close), the
// display of the picture and of the effect preview panel, and undo and redo.
#include "app/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <new>

#include "app/EffectPreviewPanel.h"
#include "app/ImagePanels.h"
#include "app/OpenDialog.h"
#include "app/PictureFiles.h"
#include "app/QtPrinting.h"
#include "app/ToolbarGlyphs.h"
#include "app/tools/ToolForm.h"
#include "controls/HistoryFiles.h"
#include "controls/ImgBtn.h"
#include "controls/XPMenu.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/Animate.h"

// Set by the constructor, and cleared by the destructor only while it still points at that window.
TFormMain* FormMain = nullptr;

namespace {

// The ten ratios of "Auto crop" and "Auto extend sides", with the names of their items in the
// "Image" menu and in the crop pop-up menu. 4R and 6R repeat 3:2 and 4:3.
struct TRatioItem {
  const char* caption;
  // Long and Short are the two sides of the ratio, handed to AutoCropClick and AutoExtendClick.
  // For example, 1R is passed as 37 and 26.
  int Long;
  int Short;
  // crop and extend name the Image menu items. cropPopup and extendPopup name the pop-up items,
  // which BuildPopupMenus links to those items by name.
  const char* crop;
  const char* cropPopup;
  const char* extend;
  const char* extendPopup;
};
// Order matters: both menus put a separator after the third entry, splitting the screen ratios
// from the photo ratios.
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

}  // namespace

// ---- The window's life ----

TFormMain::TFormMain() {
  FormMain = this;
  setObjectName("FormMain");
  InstallQtPrinting();
  InstallOpenDialogThumbnails();
  // The engine's composite effects read their pictures through this window; a failure is told
  // to the user here and the effect leaves the picture alone.
  UnitSpecialEffect::SetResourceLoader([this](const std::string& FileName, TBitmap& Bmp) {
    try {
      // The loader reports success only when the read did not throw. After an error has been shown
      // it returns false, so the effect leaves the picture alone.
      SSLtoBMP(FileName, Bmp);
      return true;
    } catch (const std::bad_alloc&) {
      ShowError("There is not enough memory to load \"" + FileName + "\".");
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
    return false;
  });
  // Menus, toolbar, panels, status bar and the document objects are all built here. Everything
  // later relies on them existing.
  FormCreate();
}

TFormMain::~TFormMain() {
  // FormClose runs only once: when closeEvent has already run it, closed_ is set and the call does
  // nothing.
  if (!closed_) FormClose();
  // The flat look goes while the window is still whole: taking it away restyles every widget.
  delete findChild<TXPMenu*>("XPMenu1", Qt::FindDirectChildrenOnly);
  // The loader lambda captures this window, so it is removed only by the window it belongs to.
  if (FormMain == this) {
    FormMain = nullptr;
    UnitSpecialEffect::SetResourceLoader(nullptr);
  }
}

QAction* TFormMain::AddItem(QMenu* menu, const char* name, const char* caption,
                            const char* shortcut, void (TFormMain::*handler)()) {
  // Captions are read as UTF-8.
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  // Without a handler the item is left unconnected, and the caller connects it itself, as the
  // ratio items do. Each handler runs inside Guard, so an exception becomes an error message
  // instead of leaving the event loop.
  if (handler)
    connect(a, &QAction::triggered, this, [this, handler] { Guard([&] { (this->*handler)(); }); });
  return a;
}

void TFormMain::BuildMenus() {
  // The menus of the bar open with Alt and their underlined letter.
  QMenuBar* bar = menuBar();
  // Pop-up items and Action() find menu items by these object names, so the names must stay unique
  // and unchanged.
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
    // The item is made without a handler because its command needs the ratio. The lambda below
    // captures a copy of the table row and passes Long and Short.
    QAction* crop = AddItem(autoCrop, r.crop, r.caption);
    connect(crop, &QAction::triggered, this,
            [this, r] { Guard([&] { AutoCropClick(r.Long, r.Short); }); });
    QAction* extend = AddItem(autoExtend, r.extend, r.caption);
    connect(extend, &QAction::triggered, this,
            [this, r] { Guard([&] { AutoExtendClick(r.Long, r.Short); }); });
    // After 16:9 (index 2) comes a separator, before the photo ratios.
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

// Buttons are placed by absolute pixel positions on the bar, not by a layout, so moving or adding
// one means changing the offsets and the separator positions together.
void TFormMain::BuildToolbar(QWidget* toolbar) {
  struct Button {
    int left;
    const char* name;
    const char* hint;
    void (TFormMain::*handler)();
  };
  // Buttons are 31 pixels wide and mostly 32 apart. Wider gaps, such as 32 to 72, leave room for a
  // separator.
  static const Button buttons[] = {
      {0, "BtnOpen", "Open", &TFormMain::Open1Click},
      {32, "BtnSave", "Save", &TFormMain::Saveas1Click},
      {72, "BtnView", "Restore", &TFormMain::BtnViewClick},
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
  // Each separator sits in one of the wider gaps. 65 plus the margin gives 69, which lies between
  // BtnSave's right edge at 67 and BtnView's left edge at 76.
  static const int separators[] = {65, 169, 272, 534};
  for (int i = 0; i < 4; ++i) {
    auto* line = new QLabel(toolbar);
    line->setObjectName(QString("ImgSeparator%1").arg(i + 1));
    // The pixmap height of 26 matches the geometry below, and y 5 centres it in the 38-pixel bar.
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
    // Each button is 31 x 30, 3 pixels from the top of the 38-pixel bar.
    button->setGeometry(b.left + kMargin, 3, 31, 30);
    if (b.handler) {
      // The member pointer is copied to a local so the lambda can capture it by value.
      auto handler = b.handler;
      connect(button, &QToolButton::clicked, this,
              [this, handler] { Guard([&] { (this->*handler)(); }); });
    }
  }
}

void TFormMain::FormCreate() {
  setWindowTitle("Vemla Photo Editor");
  // The window opens at the screen's top-left corner, 1006 x 706 pixels.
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
  // Every flat-styled control kind is used except buttons and panels.
  XPMenu1->SetXPControls(XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
  XPMenu1->SetActive(true);

  // The document objects are unit-level and live as long as the process; a new window starts
  // them afresh.
  for (TBitmap& b : ArtPreviewBmps) b.SetSize(0, 0);
  // With FirstShow set, FormShow lays out the effect panel on the first show only.
  FirstShow = true;
  EffectPanelRows = 7;
  // A fresh ring has an empty list, so Modified is false and Undo and Redo stay off until the
  // first Reset.
  UndoRing = TUndoRing();
  ImageShown = false;
  ImageLoaded = false;
  GeometryLog.clear();

  // The menus must exist before the pop-up menus, because their items look up their targets by
  // name when connected. recentMenu_, needed below for the history list, is also made here.
  BuildMenus();
  BuildPopupMenus();

  auto* central = new QWidget(this);
  central->setObjectName("CentralPanel");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  flatPanel1_ = new TGradientBar(central);
  flatPanel1_->setObjectName("FlatPanel1");
  // The fixed height of 38 matches the button and separator positions set in BuildToolbar.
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
  // panelMain_ is a child of panelBig_, so ImgMainResize can centre it inside panelBig_. This
  // first size holds only until a picture is shown.
  panelMain_ = new TImageView(panelBig_);
  panelMain_->setObjectName("PanelMain");
  panelMain_->setGeometry(1, 1, 10, 10);
  // Stretch 1 gives panelBig_ all spare width, and the preview panel keeps its own.
  row->addWidget(panelBig_, 1);
  panelRight_ = new TEffectPreviewPanel(this, central);
  row->addWidget(panelRight_);
  column->addLayout(row, 1);
  setCentralWidget(central);

  QStatusBar* status = statusBar();
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  // Panel 1 shows the picture size and panel 2 shows the status text with the busy animation over
  // it.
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
  // Up to ten recent files are kept, shown by name without their folder.
  historyFiles_->SetMaxItems(10);
  historyFiles_->SetShowFullPath(false);
  historyFiles_->SetParentMenu(recentMenu_);
  historyFiles_->SetLocalPath(AppFolder());
  historyFiles_->SetIniFile(ConfigFolder() + "recentfiles.ini");
  connect(historyFiles_, &THistoryFiles::ClickHistoryItem, this,
          [this](QAction* item, const QString& name) {
            Guard([&] { HistoryFilesClickHistoryItem(item, name); });
          });
  // This is called only after the menu, local path and ini file have been set.
  historyFiles_->UpdateParentMenu();

  // The animation is a child of status panel 2 and stays hidden until BusyOn shows it.
  animate1_ = new TAnimate(statusPanels_[2]);
  animate1_->setObjectName("Animate1");
  animate1_->SetStopFrame(20);
  animate1_->SetFileName(FindResourceFile(AppFolder(), "source/1.avi"));
  animate1_->hide();

  statusPanels_[2]->setText("Ready");
  // No picture is loaded yet, so this fills the preview panel with the stock category 1 previews.
  P1Click();
  // The ring is empty here, so both Undo and Redo items start disabled.
  SetUndoRedoItems();
}

void TFormMain::showEvent(QShowEvent* event) {
  // The base class runs first, so the window is shown before FormShow lays out the overlay.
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
    // Only the track's vertical position is reset, to 20, and its x is kept.
    panelRight_->ImgBtnTrack->move(panelRight_->ImgBtnTrack->x(), 20);
    panelRight_->PanelMove->move(0, 0);
  }
}

void TFormMain::FormResize() {
  // ViewBmp is rebuilt for the new panel size only while a picture is on screen. The preview track
  // is relaid either way.
  if (ImageShown) ImgMainResize(FullBmp);
  ImgBtnTrackResize(EffectPanelRows);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // The close box and Exit: an open tool window is cancelled, then changes not yet saved are
  // asked about.
  TToolForm::CancelAll();
  bool goOn = false;
  // If QuerySaveChanges throws, goOn stays false and the window stays open.
  Guard([&] { goOn = QuerySaveChanges(); });
  if (!goOn) {
    event->ignore();
    return;
  }
  // FormClose runs before the base class closes the window, so temp files and memory go while the
  // window is still whole.
  FormClose();
  QMainWindow::closeEvent(event);
}

void TFormMain::FormClose() {
  // FormClose can be reached twice, from closeEvent and then from the destructor, but it runs only
  // once.
  if (closed_) return;
  closed_ = true;
  TToolForm::HideAll();
  UndoRing.DeleteSpillFiles();
  const std::string temp = TempFolder();
  // Besides the undo spill files, one ".ssl" file per slot number is removed from the temp folder.
  for (int n = 0; n < TUndoRing::kSlots; ++n) {
    const std::string ssl = temp + std::to_string(n) + ".ssl";
    if (FileExists(ssl)) DeleteFile(ssl);
  }
  if (FileExists(temp + "print.bmp")) DeleteFile(temp + "print.bmp");
  // The working bitmaps are shrunk to nothing, which gives their pixel memory back.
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
  // The busy depth is recorded on entry, so BusyOn calls left open by a throw are unwound to that
  // level. If a command entered at 0 calls BusyOn twice and throws, BusyOff runs twice and the
  // animation stops.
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
  // Only the first of nested BusyOn calls starts the animation; later ones just count.
  if (busyDepth_++ == 0) {
    animate1_->setGeometry(0, 0, statusPanels_[2]->width(), statusPanels_[2]->height());
    animate1_->show();
    animate1_->SetActive(true);
  }
}

void TFormMain::BusyOff() {
  // The depth never goes below zero, and only the last BusyOff stops the animation.
  // ProcessMessages lets the hide be painted at once.
  if (busyDepth_ > 0 && --busyDepth_ == 0) {
    animate1_->SetActive(false);
    animate1_->hide();
    ProcessMessages();
  }
}

QAction* TFormMain::Action(const QString& name) const {
  // findChild searches all descendants, so items inside submenus and pop-up menus are found by
  // object name. That is why names such as "Adornment1" (menu) and "Adornment" (pop-up) must
  // differ.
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

void TFormMain::Exit1Click() {
  // close() goes through closeEvent, so the save question and the cleanup apply to Exit as well.
  close();
}

// ---- Display, previews and undo ----

void TFormMain::ImgMainResize(const TBitmap& Bmp) {
  const int pw = panelBig_->width(), ph = panelBig_->height();
  // FitSize gives the size the picture takes inside the panel. A non-positive width, from an empty
  // picture or a collapsed panel, leaves the view as it is.
  const TSize size = FitSize(Bmp.Width(), Bmp.Height(), pw, ph);
  if (size.cx <= 0) return;
  // The picture is centred: in an 800 x 600 panel, a 400 x 600 fit goes to left 200, top 0.
  panelMain_->setGeometry((pw - size.cx) / 2, (ph - size.cy) / 2, size.cx, size.cy);
  // ViewBmp keeps this display copy, and SetBMPthumbnail later scales the previews from it.
  MakeDisplayCopy(Bmp, size, ViewBmp);
  panelMain_->SetPicture(ViewBmp);
  ProcessMessages();
}

void TFormMain::ShowView(const TBitmap& Bmp) {
  const int w = panelMain_->width(), h = panelMain_->height();
  // A picture that already fits is shown at its own size and is never scaled up.
  if (Bmp.Width() <= w && Bmp.Height() <= h) {
    panelMain_->SetPicture(Bmp);
    return;
  }
  TBitmap fitted;
  MakeDisplayCopy(Bmp, FitSize(Bmp.Width(), Bmp.Height(), w, h), fitted);
  panelMain_->SetPicture(fitted);
}

// The global scope operator calls the library function, not this member, which would otherwise
// call itself.
void TFormMain::SSLtoBMP(const std::string& FileName, TBitmap& Bmp) {
  ::SSLtoBMP(FileName, Bmp);
}

void TFormMain::SetBMPthumbnail() {
  // The art previews are marked stale even when there is no view to make a thumbnail from.
  ArtPreviewsStale = true;
  if (ViewBmp.Empty()) return;
  int w, h;
  // The longer side becomes 118 pixels. A 600 x 800 view gives 600 * 118 / 800 = 88, so the
  // thumbnail is 88 x 118.
  if (ViewBmp.Width() < ViewBmp.Height()) {
    h = 118;
    w = ViewBmp.Width() * 118 / ViewBmp.Height();
  } else {
    w = 118;
    h = ViewBmp.Height() * 118 / ViewBmp.Width();
  }
  // The minimum of 1 keeps a very thin picture from getting a zero side: 1000 x 5 gives a height
  // of 0, raised to 1.
  ThumbSourceBmp.SetSize(std::max(w, 1), std::max(h, 1));
  UnitPhotoFunction::ResizeBitmap(ThumbSourceBmp, ViewBmp);
  panelRight_->LayoutLive();
}

void TFormMain::P1Click() {
  // Without a picture the stock previews are shown; with one, the previews are made from the
  // picture.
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
  // If the fill throws, the window is enabled again and the exception goes on to Guard, which
  // reports it.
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
  // A missing item is skipped, not dereferenced.
  if (QAction* a = Action("Undo1")) a->setEnabled(UndoRing.UndoAvailable);
  if (QAction* a = Action("Redo1")) a->setEnabled(UndoRing.RedoAvailable);
}

void TFormMain::ShowSizeText() {
  statusPanels_[1]->setText(QString::fromStdString(SizeText(FullBmp.Width(), FullBmp.Height())));
}

void TFormMain::SetUndoRedo() {
  // The state is pushed first, so the menu items and the previews reflect it. A spill failure is
  // shown last, after the window is up to date, and the state still counts as recorded.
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
    panelRight_->RefreshLive();
  } catch (const std::bad_alloc&) {
    ShowError("There is not enough memory for the effect previews.");
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TFormMain::UndoClick() {
  if (!ImageLoaded || !UndoRing.UndoAvailable) return;
  // Pending events are handled before the state is read, which may take a while from disk.
  ProcessMessages();
  // The state is read into locals, so a failed Load leaves FullBmp and GeometryLog as they were.
  TBitmap state;
  std::vector<std::string> log;
  if (UndoRing.Undo(state, log)) {
    FullBmp.Swap(state);
    GeometryLog = std::move(log);
    ImgMainResize(FullBmp);
    ShowSizeText();
    RefreshPreviews();
  }
  // The items are updated even when Undo returned false, because Undo may have switched
  // availability off.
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

// ---- The toolbar's pop-up menus ----

void TFormMain::BuildPopupMenus() {
  // Pop-up items only forward to the menu item of the same row; those with a handler of their own
  // forward through it.
  auto forward = [this](QMenu* menu, const char* name, const char* caption, const char* target) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    QAction* t = Action(target);
    // Connecting to the target's trigger runs the menu item's own connection, so its Guard
    // applies. The target must already exist when this line runs.
    connect(a, &QAction::triggered, t, &QAction::trigger);
    return a;
  };
  auto handled = [this](QMenu* menu, const char* name, const char* caption,
                        void (TFormMain::*handler)()) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    // Connected directly, without Guard; each of these handlers triggers a menu item whose
    // connection is guarded.
    connect(a, &QAction::triggered, this, handler);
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
  handled(popupMenuRotate_, "Rotatefree2", "Rotate free", &TFormMain::Rotatefree2Click);

  popupMenuFrame_ = new QMenu(this);
  popupMenuFrame_->setObjectName("PopupMenuFrame");
  forward(popupMenuFrame_, "MenuItem1", "Normal  frame", "NormalFrame");
  handled(popupMenuFrame_, "Transparentframe1", "Transparent frame",
          &TFormMain::Transparentframe1Click);
  handled(popupMenuFrame_, "Adornment", "Adornment", &TFormMain::AdornmentClick);

  popupMenuCrop_ = new QMenu(this);
  popupMenuCrop_->setObjectName("PopupMenuCrop");
  forward(popupMenuCrop_, "Manualcrop1", "Manual crop ", "Crop1");
  QMenu* autoCrop = popupMenuCrop_->addMenu("Auto crop");
  autoCrop->setObjectName("Autocrop2");
  QMenu* autoExtend = popupMenuCrop_->addMenu("Auto extend sides");
  autoExtend->setObjectName("Autoextendsides2");
  for (int i = 0; i < 10; ++i) {
    // The pop-up items forward to the Image menu items named in the same kRatios row.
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
  // The menu opens 4 pixels right of the button's right edge and 20 below the frame's top. With
  // the frame at left 100 and the button at x 180, width 31, it opens at x 315.
  popupMenuRotate_->popup(
      QPoint(frame.left() + button->x() + button->width() + 4, frame.top() + 20));
}

// The pop-up items run their menu items, so the menu's guard and state apply to them too.
void TFormMain::Rotatefree2Click() {
  Action("Rotatefree1")->trigger();
}
void TFormMain::Transparentframe1Click() {
  Action("TransparentFrame")->trigger();
}
void TFormMain::AdornmentClick() {
  Action("Adornment1")->trigger();
}

void TFormMain::BtnFrameClick() {
  if (!ImageLoaded) return;
  QWidget* button = flatPanel1_->findChild<QWidget*>("BtnFrame");
  const QRect frame = frameGeometry();
  // The frame menu opens like the rotate menu, but 40 pixels below the frame's top.
  popupMenuFrame_->popup(
      QPoint(frame.left() + button->x() + button->width() + 4, frame.top() + 40));
}

void TFormMain::BtnCropClick() {
  if (!ImageLoaded) return;
  QWidget* button = flatPanel1_->findChild<QWidget*>("BtnCrop");
  const QRect frame = frameGeometry();
  // Unlike the other two, the crop menu opens right at the button's right edge, with no 4-pixel
  // gap.
  popupMenuCrop_->popup(QPoint(frame.left() + button->x() + button->width(), frame.top() + 40));
}
