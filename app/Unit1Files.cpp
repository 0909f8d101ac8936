// The main window's file commands: open, recent files, save, save as, close, restore, print,
// copy to, move to, delete, help and website, and the batch tools' launchers.
#include <sys/stat.h>

#include <QLabel>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/ImagePanels.h"
#include "app/PictureFiles.h"
#include "app/Unit1.h"
#include "app/batch/UnitBathchConvert.h"
#include "app/batch/UnitBathchDate.h"
#include "app/batch/UnitBathchRename.h"
#include "app/batch/UnitBathchResize.h"
#include "app/batch/UnitBathchRotate.h"
#include "controls/HistoryFiles.h"
#include "platform/Classes.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace {

// The open dialogs' filters; ".jpeg" is a JPEG ending too.
const char* const kOpenFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.gif;*.png)|*.jpg;*.jpeg;*.bmp;*.gif;*.png|JPEG  (*.jpg;*.jpeg)|"
    "*.jpg;*.jpeg|Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|PNG  (*.png)|*.png";
const char* const kSaveFilter =
    "JPEG  (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|PNG  (*.png)|*.png|GIF (*.gif)|*.gif";
// Save as: the extension of each filter index, from 1.
const char* const kSaveExtensions[] = {".jpg", ".bmp", ".png", ".gif"};

// Keeps the filter index of the save dialog between uses, as a dialog object would.
int g_saveFilterIndex = 1;

std::string LastFourLower(const std::string& name) {
  return LowerCase(name.size() >= 4 ? name.substr(name.size() - 4) : name);
}

}  // namespace

// ---- Opening, saving and closing the document ----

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
  std::string f;
  for (;;) {
    std::string chosen;
    if (!Services().SaveFile(params, chosen)) return;
    if (params.FilterIndex >= 1 && params.FilterIndex <= 4) g_saveFilterIndex = params.FilterIndex;
    ProcessMessages();
    f = chosen;
    const std::string chosenTail = LastFourLower(f);
    for (const char* ext : kSaveExtensions)
      if (chosenTail == ext) {
        f = f.substr(0, f.size() - 4);
        break;
      }
    f += kSaveExtensions[g_saveFilterIndex - 1];
    if (!FileExists(f) || Services().Confirm("\"" + ExtractFileName(f) +
                                                 "\" already exists.\nDo you want to replace it?",
                                             "Save Picture As"))
      break;
    // Not that file: back to the dialog, with the name just typed, to choose another.
    params.InitialDir = ExtractFilePath(chosen);
    params.FileName = ExtractFileName(chosen);
  }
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

// ---- Restore, print, copy, move, delete and help ----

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

std::string TFormMain::ChooseCopyTarget(const std::string& title, bool Move) {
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
  // Moving a file away removes it from its folder, which a file its owner protected forbids, as
  // the batch tools never remove a read-only original.
  if (Move) RefuseReadOnlyFile(CurrentFile);
  if (fs::exists(target, ec) &&
      !Services().Confirm("\"" + target + "\" already exists.\nDo you want to replace it?", title))
    return {};
  return target;
}

bool TFormMain::CopyCurrentFile(const std::string& target, const std::string& verb) {
  // Refused in the words Save uses: a read-only file, something that is no file, a loop of links.
  SaveTarget(target);
  try {
    // Read as every picture is read (regular files only, never waiting on a FIFO), and written as
    // every picture is written: a failed copy leaves any old file whole.
    const std::vector<uint8_t> bytes = ReadFileBytes(CurrentFile, kMaxStreamFileBytes);
    WriteFileAtomic(target, bytes.data(), bytes.size());
  } catch (const EFileError& e) {
    ShowError("\"" + ExtractFileName(CurrentFile) + "\" could not be " + verb + " to \"" +
              ExtractFilePath(target) + "\".\n" + e.what());
    return false;
  }
  return true;
}

void TFormMain::Copyto1Click() {
  if (!ImageLoaded) return;
  const std::string target = ChooseCopyTarget("Copy image file to", false);
  if (!target.empty()) CopyCurrentFile(target, "copied");
}

void TFormMain::Moveto1Click() {
  if (!ImageLoaded) return;
  const std::string target = ChooseCopyTarget("Move image file to", true);
  if (target.empty()) return;
  // Within one file system the file itself moves, in one rename, to the file that a link at the
  // target name finally names. A picture opened through a link is copied instead and the link
  // removed, as across file systems: the link moved elsewhere could point nowhere.
  const std::string final = SaveTarget(target);
  struct stat st;
  const bool isLink = ::lstat(CurrentFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (isLink || ::rename(CurrentFile.c_str(), final.c_str()) != 0) {
    if (!isLink && errno != EXDEV) {
      ShowError("\"" + ExtractFileName(CurrentFile) + "\" could not be moved to \"" +
                ExtractFilePath(target) + "\": " + std::strerror(errno) + ".");
      return;
    }
    if (!CopyCurrentFile(target, "moved")) return;
    if (!DeleteFile(CurrentFile)) {
      ShowError("\"" + ExtractFileName(CurrentFile) + "\" was copied to \"" + target +
                "\" but could not be removed from its old place.");
      return;
    }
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

void TFormMain::BtnViewClick() {
  Reload1Click();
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
