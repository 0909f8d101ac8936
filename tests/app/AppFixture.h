// The main window driven headless, shared by the command, tool-window and preview-panel tests:
// a scratch program folder, fake services with folder and shell answers, and pictures whose
// every pixel differs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "tests/FakeServices.h"
#include "tests/QtTestSupport.h"
#include "tests/TestSupport.h"

// The fakes, with a shell that can be made to fail.
class TCommandServices : public TFakeServices {
 public:
  bool shellWorks = true;

  bool ShellAction(const std::string& verb, const std::string& target) override {
    shellActions.emplace_back(verb, target);
    return shellWorks;
  }
  // Texts of the error messages, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> result;
    for (const Message& m : messages)
      if (m.type == TMsgDlgType::mtError) result.push_back(m.text);
    return result;
  }
};

// A picture with a different colour in every pixel, so any misplaced pixel shows.
inline TBitmap Pattern(int w, int h, int salt = 0) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      p[3 * x] = static_cast<uint8_t>(x * 7 + salt);
      p[3 * x + 1] = static_cast<uint8_t>(y * 5 + salt);
      p[3 * x + 2] = static_cast<uint8_t>((x ^ y) + salt);
    }
  }
  return b;
}

// Starts the main window in a scratch program folder that sees the build's generated data.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    dir_ = tmp_.Path();
    SetAppFolder(dir_);
    SetServices(&fake_);
    // The generated data beside the test program, seen from the scratch program folder.
    std::filesystem::create_directory_symlink(BuildFolder() + "source", dir_ + "source");
  }

  void TearDown() override {
    form_.reset();
    SetServices(nullptr);
  }

  // The build's generated data, beside the test program.
  static std::string BuildFolder() {
    return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());
  }

  // Gives the scratch program folder its own copy of the generated data, so a test may remove a
  // file from it.
  void ProvideResources() {
    namespace fs = std::filesystem;
    fs::remove(dir_ + "source");
    fs::copy(BuildFolder() + "source", dir_ + "source", fs::copy_options::recursive);
  }

  void Start(int w = 1006, int h = 706) {
    form_ = std::make_unique<TFormMain>();
    form_->resize(w, h);
    form_->show();
    QApplication::processEvents();
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  std::string WritePicture(const std::string& name, const TBitmap& b,
                           const std::string& type = "bmp") {
    SavePictureFile(b, Path(name), type);
    return Path(name);
  }

  void Open(const std::string& path) {
    fake_.openAnswers.push_back({path});
    form_->Action("Open1")->trigger();
    QApplication::processEvents();
  }

  // Opens a new picture file made of the pattern.
  void OpenPattern(int w, int h, const std::string& name = "photo.bmp") {
    Open(WritePicture(name, Pattern(w, h)));
    ASSERT_TRUE(ImageLoaded);
  }

  void Trigger(const char* name) {
    QAction* a = form_->Action(name);
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
    QApplication::processEvents();
  }

  std::string Status(int i) const { return form_->StatusPanel(i)->text().toStdString(); }
  // States in the ring up to the one shown (undone ones not counted).
  int UndoStates() const { return static_cast<int>(UndoRing.UndoList.size()) - UndoRing.UndoSteps; }

  TTempDir tmp_;
  std::string dir_;
  TCommandServices fake_;
  std::unique_ptr<TFormMain> form_;
};
