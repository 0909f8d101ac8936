// What the five batch windows share: the selected files, the progress bar along the bottom, OK
// and Cancel, the "File options" group (replace the originals, or place the new files in a
// folder chosen with the folder browser), and the run itself: planned before the first file,
// one file at a time with the progress bar stepping, stoppable by Cancel while every other input
// is disabled, ended by the count of files done with the list of those left out, and the output
// folder opened in the file browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ToolWidgets.h"
#include "app/batch/BatchRun.h"
#include "app/tools/ToolForm.h"

class QLabel;
class TFlatEdit;
class TFlatGroupBox;
class TFlatRadioButton;
class TFlatSpeedButton;
class TGradProgress;
class TQorvShadowButton;

class TBatchForm : public TToolForm {
  Q_OBJECT

 public:
  // A window of Width x Height; with FileOptions the "File options" group stands at OptionsTop
  // with ReplaceCaption on its first radio button.
  TBatchForm(const char* Name, const char* Caption, int Width, int Height, bool FileOptions,
             int OptionsTop, const char* ReplaceCaption);

  // The files selected together in the open dialog, in selection order; the launcher sets them
  // before showing the window.
  std::vector<std::string> Files;

  TGradProgress* Progress1 = nullptr;
  TQorvShadowButton* BtnOK = nullptr;
  TQorvShadowButton* BtnCancel = nullptr;
  TFlatGroupBox* GroupFileOptions = nullptr;
  TFlatRadioButton* CheckReplace = nullptr;
  TFlatRadioButton* CheckNewfolder = nullptr;
  TFlatEdit* EditFolder = nullptr;
  TFlatSpeedButton* BtnFolder = nullptr;

  void CheckNewfolderClick();
  void CheckReplaceClick();
  void BtnFolderClick();
  // Closes the window; during a run it stops the run after the current file instead.
  void BtnCancelClick();
  virtual void BtnOKClick() = 0;

  bool Running() const { return running_; }

 protected:
  void FormShow() override;
  void FormClose() override;
  void closeEvent(QCloseEvent* event) override;

  // The folder of the first selected file, without its trailing separator.
  std::string FirstFolder() const;
  // The run of a tool that rewrites pictures: planned with the file options and NewExt (see
  // PlanPictureBatch), the output folder created, then Work applied to each picture. A setting
  // that Check refuses (it throws) stops everything before any file is touched.
  void RunPictureTool(const std::string& NewExt, const TPictureWork& Work,
                      const std::string& DoneText, const std::string& Caption,
                      const TPictureLoad& Load = nullptr);
  // Runs Each over the planned items with the progress bar, Cancel and the final report; the
  // output folder OpenFolder is opened when the run was not stopped. Planned-out items are
  // stepped over.
  void RunItems(std::vector<TBatchItem>& Items, const std::function<void(TBatchItem&)>& Each,
                const std::string& DoneText, const std::string& Caption,
                const std::string& OpenFolder);
  // The inputs that a run disables: every control of the window but Cancel and the progress bar.
  void SetInputsEnabled(bool Enabled);
  // The steps before and after a run that the rename run shares.
  void BeginRun(int Count);
  bool KeepGoing();
  void EndRun(std::vector<TBatchItem>& Items, const std::string& DoneText,
              const std::string& Caption, const std::string& OpenFolder);

 private:
  bool running_ = false;
  bool stopRequested_ = false;
  std::vector<QWidget*> disabled_;
};

struct TOpenDialogParams;
// Asks for the files with the open dialog of Params, titled "Select batch images" and taking
// several files at once, and shows the window that Make creates on first use with them. Nothing
// happens when the dialog is cancelled.
void ShowBatchWindow(TOpenDialogParams Params, TBatchForm*& Form,
                     const std::function<TBatchForm*()>& Make);
