// The main window and the document it owns for the life of the process: the working picture,
// the copies derived from it, the undo ring, the geometry log, the current file name and the
// settings the commands hand to the tool windows.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "app/UndoRing.h"
#include "platform/Graphics.h"

class QAction;
class QLabel;
class QMenu;
class QWidget;
class TAnimate;
class THistoryFiles;
class TImageView;
class TImagePanel;

// ---- The document objects, reached directly by every tool window, batch tool and loader ----

class TFormMain;
extern TFormMain* FormMain;

extern TBitmap FullBmp;         // the working picture at full size: the document that is saved
extern TBitmap ViewBmp;         // the display copy: FullBmp fitted into the image panel
extern TBitmap BackupBmp;       // an unchanged copy of ViewBmp taken when a tool window opens
extern TBitmap EffectBmp;       // a full-strength effect result that a slider blends
extern TBitmap AltBackupBmp;    // a second unchanged source for some previews
extern TBitmap ScratchBmp;      // a work copy of the tool windows
extern TBitmap ThumbSourceBmp;  // the picture reduced to 118 pixels, source of the live previews
extern TBitmap ArtPreviewBmps[14];

extern TUndoRing UndoRing;  // UndoBmps, UndoList, UndoPos, UndoSteps, UndoInMemory, ...
extern std::vector<std::string> GeometryLog;  // "90", "270", "180", "Hori", "Vert"

extern bool ImageShown;
extern bool ImageLoaded;
extern bool DialogApplied;
extern bool DialogFlag;
extern bool DialogFlag2;
extern std::string CurrentFile;
extern int EffectCode;
extern int DefaultLevel;
extern bool SliderBlends;
extern int EffectParam;
extern int EffectParam2;
extern std::string AdornmentItem;
extern std::string AdornmentPage;
extern int EffectPanelCategory;
extern bool ArtPreviewsStale;
extern int EffectPanelRows;
extern double ScrollRatio;
extern bool ThumbDragging;
extern int ThumbDragStartY;
extern bool FirstShow;

// Lets pending events run, but no click or key, so no second command starts inside the first.
void ProcessMessages();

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

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  TFormMain();
  ~TFormMain() override;

  // Fits Bmp (FullBmp) into the image panel, rebuilds ViewBmp and shows it.
  void ImgMainResize(const TBitmap& Bmp);
  // Loads a packed resource file as a picture into Bmp.
  void SSLtoBMP(const std::string& FileName, TBitmap& Bmp);
  // Rebuilds ThumbSourceBmp from ViewBmp and lays out the preview images.
  void SetBMPthumbnail();
  // Pushes FullBmp (and the geometry log) onto the undo ring.
  void SetUndoRedo();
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
  void P1Click();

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
  void ShowSizeText();

  QWidget* flatPanel1_ = nullptr;
  QWidget* panelRight_ = nullptr;
  TImagePanel* panelBig_ = nullptr;
  TImageView* panelMain_ = nullptr;  // carries imgMain: the shown picture
  QLabel* statusPanels_[4] = {};
  TAnimate* animate1_ = nullptr;
  THistoryFiles* historyFiles_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  int busyDepth_ = 0;
  bool closed_ = false;
};
