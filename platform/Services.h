// Modal things and machine facts behind one replaceable object, so windows can be driven by tests
// without a person at the screen: message boxes and confirmations, file and folder dialogs, the
// colour dialog, shell actions, total physical memory and the clock seed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Colors.h"

class TBitmap;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The answer to a question with Yes, No and Cancel.
enum class TModalResult { mrYes, mrNo, mrCancel };

// Filters are written "Description|*.a;*.b|Description|*.c"; FilterIndex counts from 1.
// Where a dialog appears, in screen coordinates; an empty rectangle leaves it to the system.
struct TDialogPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

struct TOpenDialogParams {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string FileName;
  bool MultiSelect = false;
  TDialogPlacement Placement;
};

struct TSaveDialogParams {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string FileName;
};

class TServices {
 public:
  virtual ~TServices() = default;

  virtual void MessageBox(const std::string& text, const std::string& caption,
                          TMsgDlgType type) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
  // A question with Yes, No and Cancel (Yes the default, Escape cancels).
  virtual TModalResult AskYesNoCancel(const std::string& text, const std::string& caption) = 0;
  // True when the user confirmed; files holds the chosen names and params.FilterIndex the filter.
  virtual bool OpenFiles(TOpenDialogParams& params, std::vector<std::string>& files) = 0;
  virtual bool SaveFile(TSaveDialogParams& params, std::string& fileName) = 0;
  virtual bool BrowseFolder(const std::string& title, std::string& folder) = 0;
  virtual bool ChooseColor(TColor& color) = 0;
  // The short system sound that tells the user an input was refused.
  virtual void Beep() = 0;
  // "open" on a file, folder or URL, "print" on a file; false when nothing could handle it.
  virtual bool ShellAction(const std::string& verb, const std::string& target) = 0;
  // Prints the picture fitted to the page after the print dialog; true when it was printed or the
  // user cancelled, false with the reason in error when it could not be printed.
  virtual bool PrintPicture(const TBitmap& bmp, const std::string& title, std::string& error) = 0;
  virtual uint64_t TotalPhysicalMemory() = 0;
  virtual uint32_t ClockSeed() = 0;
};

// The services of a program without windows (the data generator, the engine's tests): a message
// goes to the error stream, every question is answered No (Cancel where it is offered) and every
// dialog cancelled; the machine facts are real. The windowed services derive from it.
class TPlainServices : public TServices {
 public:
  void MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type) override;
  bool Confirm(const std::string& text, const std::string& caption) override { return false; }
  TModalResult AskYesNoCancel(const std::string& text, const std::string& caption) override {
    return TModalResult::mrCancel;
  }
  bool OpenFiles(TOpenDialogParams& params, std::vector<std::string>& files) override {
    return false;
  }
  bool SaveFile(TSaveDialogParams& params, std::string& fileName) override { return false; }
  bool BrowseFolder(const std::string& title, std::string& folder) override { return false; }
  bool ChooseColor(TColor& color) override { return false; }
  void Beep() override {}
  bool ShellAction(const std::string& verb, const std::string& target) override { return false; }
  bool PrintPicture(const TBitmap& bmp, const std::string& title, std::string& error) override;
  uint64_t TotalPhysicalMemory() override;
  uint32_t ClockSeed() override;
};

// The services in force: those a test has set, else the platform's (the Qt ones, installed at
// start-up by InstallQtPlatform), else the plain ones.
TServices& Services();
// Replaces the services (not owned); nullptr brings back the platform's.
void SetServices(TServices* services);
// Installs the platform's services (not owned); called once at start-up.
void SetPlatformServices(TServices* services);

// The print dialog and printer live with the application (the one library that links printing);
// it installs them here for the real services. Without one, printing reports that it can't.
using TPrintHandler =
    std::function<bool(const TBitmap& bmp, const std::string& title, std::string& error)>;
void SetPrintHandler(TPrintHandler handler);

// Shorthands used by the windows.
void ShowMessage(const std::string& text);
void ShowError(const std::string& text);
