// The main window: its menus, toolbar, picture panel, effect preview panel and status bar, and
// the commands they run on the document (app/Document.h) it owns for the life of the process.
//
// One class, its jobs in files beside each other:
//   app/Unit1.cpp          the window's life (construction, menus, toolbar, show and close), the
//                          display of the picture and the preview panel, and undo and redo
//   app/Unit1Files.cpp     the file commands: open, recent files, save, save as, close, restore,
//                          print, copy to, move to, delete, help, and the batch launchers
//   app/Unit1Commands.cpp  the picture commands: turns, flips, ratios, the geometry, adjustment
//                          and effect commands (an effect runs by its record: RunEffect); each
//                          tool window they open has one static Open in its own file in
//                          app/tools/, on TToolForm::Opening
// Without a window: the document's globals (app/Document.h), reading and writing picture files
// and loading the program's resource pictures (app/PictureFiles.h: SSLtoBMP's body), the effect
// records (app/EffectRecords.h), fitting, ratio crops and the bounded emboss
// (imaging/PictureFit.h).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "app/Document.h"
#include "platform/Graphics.h"
#include "platform/Threads.h"  // ProcessMessages: no click or key runs inside a command

class QAction;
class QLabel;
class QMenu;
class QWidget;
class TAnimate;
class TEffectPreviewPanel;
enum class TEffect : int;
class THistoryFiles;
class TImageView;
class TImagePanel;

// The window, written by TFormMain's constructor and destructor.
class TFormMain;
extern TFormMain* FormMain;

// The address the Help > Website command opens: a page of the program folder unless it names a
// scheme ("https://...").
extern const char* const kWebsiteAddress;

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  TFormMain();
  ~TFormMain() override;

  // Fits Bmp (FullBmp) into the image panel, rebuilds ViewBmp and shows it.
  void ImgMainResize(const TBitmap& Bmp);
  // Shows a picture in the picture frame without changing ViewBmp: a preview, fitted to the frame
  // when it is larger.
  void ShowView(const TBitmap& Bmp);
  // Loads a packed resource file as a picture into Bmp.
  void SSLtoBMP(const std::string& FileName, TBitmap& Bmp);
  // Rebuilds ThumbSourceBmp from ViewBmp and lays out the preview images.
  void SetBMPthumbnail();
  // Fills the preview panel with live previews of family 1 (colour), 2 (art) or 3 (deform).
  void PanelEffectTypeClick(int Category);
  // Fills the preview panel with the stock pictures of a family.
  void PanelEffectTypeClick2(int Category);
  // Lays the preview images out at the stock size.
  void SetBMPthumbnail2();
  // Sizes the preview panel's scroll thumb for Rows rows.
  void ImgBtnTrackResize(int Rows);
  // Pushes FullBmp (and the geometry log) onto the undo ring. Every change of the picture ends
  // here, so the effect thumbnails are refreshed from the picture now shown.
  void SetUndoRedo();
  // Rebuilds the thumbnail from ViewBmp and fills the preview panel's family with it again, the
  // panel scrolled where it was: after every change of the picture, Undo and Redo included.
  void RefreshPreviews();
  // Writes FullBmp's size into status panel 1.
  void ShowSizeText();
  // Opens a file as the document; a file that can't be read leaves the open document as it was.
  void Loadfile(const std::string& FileName);

  // The busy animation around a long operation.
  void BusyOn();
  void BusyOff();

  // Runs a command: any error is shown in a message box, the busy animation is hidden and the
  // document stays as it was.
  void Guard(const std::function<void()>& command);

  QAction* Action(const QString& name) const;
  QWidget* PanelBig() const;
  QWidget* PanelMain() const;
  QLabel* StatusPanel(int index) const;
  TAnimate* Animate1() const { return animate1_; }
  THistoryFiles* HistoryFiles() const { return historyFiles_; }
  QMenu* Recentfil1() const { return recentMenu_; }
  QMenu* PopupMenuRotate() const { return popupMenuRotate_; }
  QMenu* PopupMenuCrop() const { return popupMenuCrop_; }
  QMenu* PopupMenuFrame() const { return popupMenuFrame_; }
  QWidget* FlatPanel1() const { return flatPanel1_; }
  TEffectPreviewPanel* PanelRight() const { return panelRight_; }

  // The desktop's folder browser owned by ParentWindow. Dir is emptied first and receives the
  // chosen folder; false when none was chosen. Root is where browsing starts (empty: anywhere).
  static bool MySelectDirectory(QWidget* ParentWindow, const std::string& Caption, std::string& Dir,
                                const std::string& Root);

 public slots:
  void Open1Click();
  void HistoryFilesClickHistoryItem(QAction* item, const QString& fileName);
  void Save1Click();
  void Saveas1Click();
  void Close1Click();
  void Exit1Click();
  void UndoClick();
  void RedoClick();
  void PanelBigDblClick();
  // The toolbar's "Restore": the File menu's.
  void BtnViewClick();
  // The family tabs of the preview panel: stock pictures without a document, live ones with.
  void P1Click();
  void P2Click();
  void P3Click();

  // Turns and flips: the engine routine on FullBmp, one undo step, the text in GeometryLog.
  void Rotate90CW1Click();
  void Rotate90CCW1Click();
  void Rotate1801Click();
  void FlipHorizental1Click();
  void Flipvertical1Click();
  // The "Auto crop" and "Auto extend sides" items: the ratio Long : Short on FullBmp.
  void AutoCropClick(int Long, int Short);
  void AutoExtendClick(int Long, int Short);
  // The toolbar's pop-up menus, shown beside their buttons.
  void BtnRotateClick();
  void BtnCropClick();
  // Launchers of the size, crop and free-rotation windows; the rotate pop-up's item runs the
  // menu's.
  void Resize1Click();
  void Crop1Click();
  void Rotatefree1Click();
  void Rotatefree2Click();

  // File commands.
  void Copyto1Click();
  void Moveto1Click();
  void Delete1Click();
  void Print1Click();
  void Help2Click();
  void Website1Click();
  void Reload1Click();

  // Effect commands. Instant ones change FullBmp with one undo step; the others open the level
  // window or a tool window.
  void Colorfilter1Click();
  void NegativeReversalFilm1Click();
  void OliveClick();
  void Duotone1Click();
  void Coldgradient1Click();
  void Ghostgreen1Click();
  void Negative1Click();
  void Grayscale1Click();
  void tranishcolors1Click();
  void Revivecolors1Click();
  void Studio1Click();
  void Softlight1Click();
  void Artblur1Click();
  void Crystal1Click();
  void Sketch1Click();
  void Colorpencil1Click();
  void Printmaking1Click();
  void NotePaper1Click();
  void Poster1Click();
  void Emboss1Click();
  void Lomo1Click();
  void Lomoplus1Click();
  void texture1Click();
  void Addnoise2Click();
  void Mirrorright2Click();
  void Mirrorleft1Click();
  void Mirrordown1Click();
  void Mirrorup1Click();
  void Merge11Click();
  void Merge21Click();
  void Merge31Click();
  void layout1Click();
  void Autoadjust1Click();
  // Runs an effect by its record: applied at once to FullBmp with one undo step, or the window
  // the record names opened on the picture. The effect commands and the preview panel come here.
  void RunEffect(TEffect Effect);
  // Prepares the preview of an effect of the level window and shows the window.
  void LevelEffects(TEffect Code);

  // One-step adjustments of the toolbar, and the two that only code reaches.
  void BtnLightClick();
  void BtnDarkClick();
  void BtnContrastAClick();
  void BtnContrastBClick();
  void BtnSaturationAClick();
  void BtnSaturationBClick();
  void AutoLevelsClick();
  void AutoContrastClick();

  // Launchers of the frame windows, the frame pop-up's items that run the menu's, and the
  // toolbar's frame menu.
  void NormalFrameClick();
  void TransperantFrameClick();
  void AdornmentFrameClick();
  void Transparentframe1Click();
  void AdornmentClick();
  void BtnFrameClick();

  // Launchers of the adjustment, colour balance, text and batch windows.
  void LightDark1Click();
  void BrightnessContrast1Click();
  void HueSaturation1Click();
  void Colorbalance1Click();
  void BtnTextClick();
  void Batchresize1Click();
  void Batchrotate1Click();
  void Batchconvert1Click();
  void Batchrename1Click();
  void Batchdate1Click();
  // The recovery wand (menu and toolbar) and the comparison window (menu and toolbar).
  void RecoveryWandClick();
  void BtnBangClick();
  void Comparationwindow1Click();
  void btnDuibiClick();

  // An instant effect on FullBmp, run on a copy that replaces the picture only when the effect
  // has finished: an effect that throws half way (memory runs out) leaves the picture whole.
  // The operation returns false when it could not run (it has reported why).
  void InstantEffect(const std::function<bool(TBitmap&)>& operation);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormResize();
  void FormClose();
  void BuildMenus();
  void BuildToolbar(QWidget* toolbar);
  QAction* AddItem(QMenu* menu, const char* name, const char* caption,
                   const char* shortcut = nullptr, void (TFormMain::*handler)() = nullptr);
  void SetUndoRedoItems();
  // Before the document is closed or replaced: when the picture changed since it was loaded or
  // last saved, asks "Save changes to <file name>?". Yes saves as Save does. False when the
  // command must stop (Cancel); a failed save throws, which stops it too.
  bool QuerySaveChanges();
  // Takes the document out of the window without asking.
  void CloseDocument();
  void BuildPopupMenus();
  // The common steps of a turn or flip, a ratio command and a one-step adjustment.
  void GeometryCommand(void (*operation)(TBitmap&), const char* logText);
  void RatioCommand(void (*operation)(TBitmap&, int, int), const char* logCommand, int Long,
                    int Short);
  void QuickAdjust(void (*operation)(TBitmap&, int), int Amount);
  void QuickSaturation(int Amount);
  // Copy to and Move to: the place in a folder the user chooses for the current file, once the
  // checks both commands share are passed and an existing file there may be replaced; empty when
  // there is nothing to do.
  std::string ChooseCopyTarget(const std::string& title, bool Move);
  // Copies the current file to target through the writer that saves pictures; false after
  // telling the user why it could not ("copied" or "moved" in the message).
  bool CopyCurrentFile(const std::string& target, const std::string& verb);
  void OpenHelpPage(const std::string& target, const std::string& what);

  QWidget* flatPanel1_ = nullptr;
  TEffectPreviewPanel* panelRight_ = nullptr;
  TImagePanel* panelBig_ = nullptr;
  TImageView* panelMain_ = nullptr;  // carries imgMain: the shown picture
  QLabel* statusPanels_[4] = {};
  TAnimate* animate1_ = nullptr;
  THistoryFiles* historyFiles_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QMenu* popupMenuRotate_ = nullptr;
  QMenu* popupMenuCrop_ = nullptr;
  QMenu* popupMenuFrame_ = nullptr;
  int busyDepth_ = 0;
  bool closed_ = false;
};
