// The main window and the document it owns for the life of the process: the working picture,
// the copies derived from it, the undo ring, the geometry log, the current file name and the
// settings the commands hand to the tool windows.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "app/OriginalPicture.h"
#include "app/UndoRing.h"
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

// ---- The document objects, reached directly by every tool window, batch tool and loader ----
// Each lives as long as the process. A global joins this list only with a reader; the line
// beside it says who writes it.

// The window.
class TFormMain;
extern TFormMain* FormMain;  // written by TFormMain's constructor and destructor

// The picture and the copies derived from it.
extern TBitmap FullBmp;    // the document that is saved: loading, every command and tool OK, undo
extern TBitmap ViewBmp;    // FullBmp fitted into the image panel: ImgMainResize, tool previews
extern TBitmap BackupBmp;  // an unchanged copy of ViewBmp: tool-window openers, quick saturation
extern TBitmap EffectBmp;  // a full-strength effect result a slider blends: effect commands, tools
extern TBitmap AltBackupBmp;    // a second unchanged preview source: the tool windows that need one
extern TBitmap ScratchBmp;      // a work copy: the tool windows that need one
extern TBitmap ThumbSourceBmp;  // the picture reduced to 118 pixels: SetBMPthumbnail
extern TBitmap ArtPreviewBmps[14];  // cached art-effect previews: the effect preview panel

// What was done to the picture since it was opened.
extern TUndoRing UndoRing;  // UndoBmps, UndoList, UndoPos, ...: SetUndoRedo, Undo, Redo, loading
extern std::vector<std::string> GeometryLog;  // changes of shape (GeometryLog.h): the turn, flip
                                              // and ratio commands, the crop, size and free
                                              // rotation windows; cleared by loading
extern TOriginalPicture OriginalPicture;      // the picture as loaded, for the recovery wand and
                                              // the comparison window: kept by Loadfile, released
                                              // by Close and when the main window closes

// Whether there is a document, and its file.
extern bool ImageLoaded;         // set by loading, cleared by Close
extern bool ImageShown;          // set by loading, cleared by Close and by closing the window
extern std::string CurrentFile;  // the open document's full path: loading only

// What an opener hands to the tool window it opens, and what the window hands back.
extern bool DialogApplied;  // cleared when a tool window opens, set by its OK
// State whose meaning the open tool window defines, written and read by that window (the
// adjustment window, the recovery wand).
extern bool DialogFlag;
extern bool DialogFlag2;
extern TEffect EffectCode;  // the effect of the settings window about to open: its opener
extern int DefaultLevel;    // the slider's start in percent: the level window, from the record
extern int EffectParam;     // an effect's variant, mode or colour: the effect windows (colour
extern int EffectParam2;    // filter, sketch, lomo) and their openers; a second value (duotone)
extern std::string AdornmentItem;  // the adornment last chosen and its page: the adornment
extern std::string AdornmentPage;  // frame window

// The effect preview panel and its scroll thumb, written by the panel, FormCreate, FormShow and
// SetBMPthumbnail.
extern int EffectPanelCategory;  // 1 colour, 2 art, 3 deform
extern bool ArtPreviewsStale;    // ArtPreviewBmps must be recomputed
extern int EffectPanelRows;
extern double ScrollRatio;
extern bool ThumbDragging;
extern int ThumbDragStartY;
extern bool FirstShow;  // the window has not been shown yet

// Puts every document object above except FormMain back to its start-up value and deletes the
// undo ring's spill files. Tests start each case from it.
void ResetDocumentGlobals();

// "640×480".
std::string SizeText(int width, int height);

// Decodes a picture file into Bmp; the type comes from the file's first bytes, then its name.
// Throws with a message the user can read when the file is no picture or is damaged.
void FileToBmp(const std::string& fileName, TBitmap& Bmp);
// The size at which a W x H picture is shown in a PW x PH panel: its own size when it fits,
// otherwise the largest size of its proportions inside the panel (integer arithmetic).
TSize FitSize(int w, int h, int pw, int ph);
// Rebuilds View at the given size from Bmp with the plain nearest-neighbour stretch.
void MakeDisplayCopy(const TBitmap& Bmp, TSize size, TBitmap& View);

// Writes Bmp to the file in the format named by its ending; throws when it can't.
void SaveImage(const TBitmap& Bmp, const std::string& fileName);

// Emboss of the instant command: on a copy at most 700 pixels along the longer side, resampled
// back to the picture's size, so the relief looks the same on every picture size.
void EmbossBounded(TBitmap& Bmp);

// Replaces the picture by its centred crop of the ratio Long : Short, taken along the picture's
// own longer and shorter side. Every side of the result is at least 1.
void AutoCropToRatio(TBitmap& Bmp, int Long, int Short);
// Replaces the picture by itself centred on a white canvas of the ratio Long : Short.
void AutoExtendToRatio(TBitmap& Bmp, int Long, int Short);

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
  // Rebuilds the thumbnail from ViewBmp and fills the preview panel's family with it again: after
  // every change of the picture, Undo and Redo included.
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
  // Launchers of the size, crop and free-rotation windows.
  void Resize1Click();
  void Crop1Click();
  void Rotatefree1Click();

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

  // The frame windows (defined with their windows in app/tools/) and the toolbar's frame menu.
  void NormalFrameClick();
  void TransperantFrameClick();
  void AdornmentFrameClick();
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
  // Copy to and Move to: the file copied into a chosen folder; the target's name, or empty when
  // nothing was copied.
  std::string CopyCurrentFileTo(const std::string& title);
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
