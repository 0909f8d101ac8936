// Test double for the modal services: answers are queued by the test, messages are recorded.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Services.h"

// Stands in for TServices in tests: each modal call records what it was asked in a public vector,
// then takes its answer from the front of a queue the test filled beforehand. When a queue is
// empty the call answers as a dismissed dialog would: false, cancel, or No for the Yes/No/Cancel
// question. A test queues answers in the order the code under test will ask, then reads the
// recorded vectors afterwards. Printing succeeds and is recorded unless printFailure is set, and
// memory size and clock seed are fixed values the test may overwrite.
class TFakeServices : public TServices {
 public:
  struct Message {
    std::string text;
    TMsgDlgType type;
  };

  // MessageBox and Confirm both add here, Confirm with type mtConfirmation, so a count of messages
  // includes the confirmations asked.
  std::vector<Message> messages;
  std::deque<bool> confirmAnswers;                   // default answer when empty: false
  std::deque<TModalResult> yesNoCancelAnswers;       // default answer when empty: No
  std::vector<std::string> questions;                // the Yes/No/Cancel questions asked
  std::deque<std::vector<std::string>> openAnswers;  // empty vector = cancel
  struct SaveAnswer {
    std::string fileName;  // empty = cancel
    int filterIndex = 0;   // 0 = keep what the dialog proposed
  };
  std::deque<SaveAnswer> saveAnswers;
  std::vector<TSaveDialogParams> saveRequests;
  std::vector<TOpenDialogParams> openRequests;
  std::vector<std::pair<std::string, std::string>> shellActions;
  struct PrintJob {
    int width;
    int height;
    std::string title;
  };
  std::vector<PrintJob> printJobs;
  std::string printFailure;                 // non-empty: printing fails with this reason
  std::deque<std::string> folderAnswers;    // empty string = cancel
  std::vector<std::string> folderRequests;  // the titles the folder browser was shown with
  std::deque<TColor> colorAnswers;          // empty queue = cancel
  // 16 GiB by default: 16 shifted left by 30 bits is 17179869184 bytes.
  uint64_t memory = uint64_t(16) << 30;
  uint32_t seed = 12345;
  int beeps = 0;

  void MessageBox(const std::string& text, const std::string&, TMsgDlgType type) override {
    messages.push_back({text, type});
  }
  bool Confirm(const std::string& text, const std::string&) override {
    messages.push_back({text, TMsgDlgType::mtConfirmation});
    if (confirmAnswers.empty()) return false;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
  }
  TModalResult AskYesNoCancel(const std::string& text, const std::string&) override {
    questions.push_back(text);
    if (yesNoCancelAnswers.empty()) return TModalResult::mrNo;
    const TModalResult a = yesNoCancelAnswers.front();
    yesNoCancelAnswers.pop_front();
    return a;
  }
  // The request is recorded before the queue is looked at, so a cancelled dialog still shows in
  // openRequests; an empty queue and an empty file list both return false.
  bool OpenFiles(TOpenDialogParams& params, std::vector<std::string>& files) override {
    openRequests.push_back(params);
    if (openAnswers.empty()) return false;
    files = openAnswers.front();
    openAnswers.pop_front();
    return !files.empty();
  }
  bool SaveFile(TSaveDialogParams& params, std::string& fileName) override {
    // The parameters are stored as they came in, so saveRequests shows what the dialog proposed
    // even when the answer changes FilterIndex below.
    saveRequests.push_back(params);
    if (saveAnswers.empty()) return false;
    const SaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    if (a.fileName.empty()) return false;
    fileName = a.fileName;
    // A non-zero filterIndex overwrites the caller's FilterIndex, as if the user picked another
    // file type; for example, filterIndex 2 leaves params.FilterIndex at 2 whatever was proposed.
    if (a.filterIndex) params.FilterIndex = a.filterIndex;
    return true;
  }
  bool BrowseFolder(const std::string& title, std::string& folder) override {
    folderRequests.push_back(title);
    if (folderAnswers.empty()) return false;
    const std::string a = folderAnswers.front();
    folderAnswers.pop_front();
    if (a.empty()) return false;
    folder = a;
    return true;
  }
  // Unlike the other dialogs, colour requests are not recorded.
  bool ChooseColor(TColor& color) override {
    if (colorAnswers.empty()) return false;
    color = colorAnswers.front();
    colorAnswers.pop_front();
    return true;
  }
  void Beep() override { ++beeps; }
  // Every verb and target is recorded and reported as done.
  bool ShellAction(const std::string& verb, const std::string& target) override {
    shellActions.emplace_back(verb, target);
    return true;
  }
  bool PrintPicture(const TBitmap& bmp, const std::string& title, std::string& error) override {
    // With a failure set, the reason goes back through error and no job is recorded.
    if (!printFailure.empty()) {
      error = printFailure;
      return false;
    }
    printJobs.push_back({bmp.Width(), bmp.Height(), title});
    return true;
  }
  uint64_t TotalPhysicalMemory() override { return memory; }
  uint32_t ClockSeed() override { return seed; }
};
